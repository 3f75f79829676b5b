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

int countWords(QStringView text) {
  const QStringView trimmed = trimForCounts(text);
  if (trimmed.isEmpty()) return 0;
  int words = 1;
  bool inSeparator = false;
  for (QChar c : trimmed) {
    const bool separator = isWordSeparator(c.unicode());
    if (separator && !inSeparator) ++words;
    inSeparator = separator;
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
