#include "platform/richtext/document_text.h"

#include "platform/richtext/delta.h"

namespace qv {

QString plainText(const Delta& document) {
  QString text;
  text.reserve(document.length());
  for (const auto& op : document.ops()) {
    if (!op.isInsert()) continue;
    if (op.isEmbed())
      text += QChar(0xFFFC);
    else
      text += op.text;
  }
  return text;
}

bool isWordSeparator(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool isTrimmedSpace(char16_t c) { return c == 0x85 || isWordSeparator(c); }

QStringView trimForCounts(QStringView text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && isTrimmedSpace(text[start].unicode())) ++start;
  while (end > start && isTrimmedSpace(text[end - 1].unicode())) --end;
  return text.mid(start, end - start);
}

namespace document_text {
namespace {

// The marks authors set on a line of their own between two scenes: the asterisks, hashes and tildes
// typed at the keyboard, and the glyphs of the studio's scene-break ornaments (bullet, middle dot, em
// dash, asterism, full-width asterisk, fleurons, diamonds, star, shamrock, sun, reference mark).
bool isSceneBreakGlyph(char16_t c) {
  switch (c) {
    case u'*': case u'#': case u'~':
    case 0x2022: case 0x00B7: case 0x2014: case 0x2042: case 0xFF0A: case 0x2767: case 0x2766:
    case 0x25C6: case 0x2B25: case 0x2726: case 0x2618: case 0x263C: case 0x203B:
      return true;
    default:
      return false;
  }
}

bool isLineEnd(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x2028 || c == 0x2029; }

// The pieces of one line between runs of separators; none for a scene break ("* * *"), which is
// layout, not words.
int countLineWords(QStringView line) {
  int words = 0;
  bool inWord = false;
  bool onlyGlyphs = true;
  for (QChar c : line) {
    const char16_t u = c.unicode();
    // Most text is ASCII, where only the space and the control spaces part words.
    const bool separator = u < 0x80 ? u == 0x20 || (u >= 0x09 && u <= 0x0D) : isWordSeparator(u);
    if (!separator && !inWord) ++words;
    if (onlyGlyphs && !separator && !isSceneBreakGlyph(u)) onlyGlyphs = false;
    inWord = !separator;
  }
  return onlyGlyphs ? 0 : words;
}

}  // namespace
}  // namespace document_text

int countWords(QStringView text) {
  const QStringView trimmed = trimForCounts(text);
  int words = 0;
  qsizetype lineStart = 0;
  for (qsizetype i = 0; i <= trimmed.size(); ++i) {
    if (i < trimmed.size() && !document_text::isLineEnd(trimmed[i].unicode())) continue;
    words += document_text::countLineWords(trimmed.mid(lineStart, i - lineStart));
    lineStart = i + 1;
  }
  return words;
}

int countCharacters(QStringView text) {
  const QStringView trimmed = trimForCounts(text);
  int count = 0;
  for (QChar c : trimmed)
    if (c != u' ') ++count;
  return count;
}

}  // namespace qv
