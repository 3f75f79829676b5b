#include "export/screenplay/script_text.h"

#include "platform/richtext/document_text.h"

namespace qv {

QStringView scriptTrimmed(QStringView text) { return trimForCounts(text); }

QStringView scriptTrimmedEnd(QStringView text) {
  qsizetype end = text.size();
  while (end > 0 && isTrimmedSpace(text[end - 1].unicode())) --end;
  return text.first(end);
}

QStringView scriptTrimmedStart(QStringView text) {
  qsizetype start = 0;
  while (start < text.size() && isTrimmedSpace(text[start].unicode())) ++start;
  return text.sliced(start);
}

QStringList scriptLines(const QString& text) {
  QString normalized = text;
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalized.replace(QChar(u'\r'), QChar(u'\n'));
  return normalized.split(QChar(u'\n'));
}

}  // namespace qv
