/*
 * Trims script text and splits it into lines. The start and end trims return views into the
 * caller's text, which must outlive them, while scriptLines returns strings with their own
 * characters.
 */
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
  QStringList lines;
  const QStringView view(text);
  // Most texts end their lines in LF alone; they are cut at each LF without a normalised copy.
  if (!view.contains(QChar(u'\r'))) {
    qsizetype start = 0;
    for (qsizetype end = view.indexOf(QChar(u'\n')); end >= 0; end = view.indexOf(QChar(u'\n'), start)) {
      lines.push_back(view.sliced(start, end - start).toString());
      start = end + 1;
    }
    // The rest after the last LF is added even when empty, so "a\n" gives "a" and "", just as
    // split() does below.
    lines.push_back(view.sliced(start).toString());
    return lines;
  }
  QString normalized = text;
  // CR LF has to go first: replacing single CRs first would turn each pair into two LFs and add an
  // empty line.
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalized.replace(QChar(u'\r'), QChar(u'\n'));
  return normalized.split(QChar(u'\n'));
}

}  // namespace qv
