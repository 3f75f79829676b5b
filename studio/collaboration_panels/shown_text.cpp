#include "studio/collaboration_panels/shown_text.h"

namespace qv {

QString shownText(const QString& text, qsizetype maxChars) {
  if (text.size() <= maxChars) return text;
  qsizetype cut = std::max<qsizetype>(0, maxChars - 1);
  if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut) + QChar(0x2026);
}

QString shownLine(const QString& text, qsizetype maxChars) {
  QString out = shownText(text, maxChars);
  for (QChar& c : out)
    if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
  return out;
}

}  // namespace qv
