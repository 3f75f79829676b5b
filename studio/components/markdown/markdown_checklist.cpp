#include "studio/components/markdown/markdown_checklist.h"

#include <md4c.h>

#include <QStringList>

#include <algorithm>

namespace qv {

namespace {

// White space as a browser's regular expressions see it: the usual ASCII blanks, no-break spaces,
// the Unicode space separators, the line and paragraph separators and the byte-order mark.
#define QV_SPACE u"[\\t\\n\\x{000B}\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"

bool isMark(QChar c) { return c == u' ' || c == u'x' || c == u'X'; }
QChar flipped(QChar mark) { return mark.toLower() == u'x' ? QChar(u' ') : QChar(u'x'); }

struct TaskCollector {
  std::vector<qsizetype> byteOffsets;
};

int enterBlock(MD_BLOCKTYPE type, void* detail, void* data) {
  if (type == MD_BLOCK_LI) {
    const auto* li = static_cast<const MD_BLOCK_LI_DETAIL*>(detail);
    if (li->is_task) static_cast<TaskCollector*>(data)->byteOffsets.push_back(qsizetype(li->task_mark_offset));
  }
  return 0;
}
int leaveBlock(MD_BLOCKTYPE, void*, void*) { return 0; }
int enterSpan(MD_SPANTYPE, void*, void*) { return 0; }
int leaveSpan(MD_SPANTYPE, void*, void*) { return 0; }
int text(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) { return 0; }

}  // namespace

const QRegularExpression& markdownTaskLine() {
  // "." would stop at a carriage return; lines are already split at "\n", so the rest of the line
  // (a "\r" of Windows line ends included) belongs to group 3.
  static const QRegularExpression pattern(QStringLiteral(u"^(" QV_SPACE u"*[-*]" QV_SPACE u"+\\[)([ xX])(\\].*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

QString toggleChecklistLine(const QString& text, int index) {
  QStringList lines = text.split(u'\n');
  if (index < 0 || index >= lines.size()) return text;
  const QRegularExpressionMatch match = markdownTaskLine().match(lines[index]);
  if (!match.hasMatch()) return text;
  lines[index] = match.captured(1) + flipped(match.captured(2).at(0)) + match.captured(3);
  return lines.join(u'\n');
}

MarkdownEdit wrapMarkdownSelection(const QString& text, int start, int end, const QString& before,
                                   const QString& after) {
  if (start < 0 || end < 0 || start == end) {
    const int at = (start < 0 || end < 0) ? int(text.size()) : std::clamp(start, 0, int(text.size()));
    QString next = text;
    next.insert(at, before + after);
    return {next, at + int(before.size())};
  }
  const int from = std::clamp(std::min(start, end), 0, int(text.size()));
  const int to = std::clamp(std::max(start, end), 0, int(text.size()));
  QString next = text;
  next.replace(from, to - from, before + text.mid(from, to - from) + after);
  return {next, to + int(before.size()) + int(after.size())};
}

MarkdownEdit prefixMarkdownLine(const QString& text, int start, int end, const QString& prefix) {
  const int at = (start < 0 || end < 0) ? int(text.size()) : std::clamp(start, 0, int(text.size()));
  const int lineStart = at == 0 ? 0 : int(text.lastIndexOf(u'\n', at - 1)) + 1;
  QString next = text;
  next.insert(lineStart, prefix);
  return {next, at + int(prefix.size())};
}

std::vector<qsizetype> markdownTaskMarks(const QString& source) {
  const QByteArray utf8 = source.toUtf8();
  TaskCollector collector;
  MD_PARSER parser{};
  parser.abi_version = 0;
  parser.flags = MD_DIALECT_GITHUB | MD_FLAG_NOHTML;
  parser.enter_block = enterBlock;
  parser.leave_block = leaveBlock;
  parser.enter_span = enterSpan;
  parser.leave_span = leaveSpan;
  parser.text = text;
  md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &collector);
  // The parser counts bytes of UTF-8; the editors count UTF-16 units. The marks come in document
  // order, so one walk over the bytes converts them all.
  std::vector<qsizetype> offsets;
  offsets.reserve(collector.byteOffsets.size());
  qsizetype byte = 0, units = 0;
  for (const qsizetype target : collector.byteOffsets) {
    if (target < 0 || target >= utf8.size()) continue;
    if (target < byte) byte = units = 0;  // out of order: count again from the start
    for (; byte < target; ++byte) {
      const auto c = static_cast<unsigned char>(utf8[byte]);
      // A lead byte starts a character: one unit, two for the four-byte ones outside the BMP.
      if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    }
    offsets.push_back(units);
  }
  return offsets;
}

QString toggleTaskMarkAt(const QString& source, qsizetype offset) {
  if (offset < 0 || offset >= source.size() || !isMark(source.at(offset))) return source;
  QString next = source;
  next[offset] = flipped(source.at(offset));
  return next;
}

}  // namespace qv
