/*
 * Prepares text for XML by escaping markup characters and by dropping characters XML 1.0 does not
 * allow. The escaping functions do not drop illegal characters, so text that may hold them needs
 * both steps.
 */
#include "export/xml_text.h"

namespace qv {

QString escapeXmlText(const QString& text, XmlApostrophe apostrophe) {
  QString out = escapeXmlElementText(text);
  out.replace(u'"', QStringLiteral("&quot;"));
  if (apostrophe == XmlApostrophe::escaped) out.replace(u'\'', QStringLiteral("&apos;"));
  return out;
}

QString escapeXmlElementText(const QString& text) {
  QString out = text;
  // The later replacements add ampersands of their own, so with "&" done last "<" would end as
  // "&amp;lt;". For the same reason escapeXmlText replaces quotes only after this function has
  // run.
  out.replace(u'&', QStringLiteral("&amp;"));
  out.replace(u'<', QStringLiteral("&lt;"));
  out.replace(u'>', QStringLiteral("&gt;"));
  return out;
}

QString withoutXmlIllegalCharacters(const QString& text) {
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    const char16_t u = c.unicode();
    // A proper pair is copied whole and ++i steps over its second half, so a surrogate that
    // reaches the next check is unpaired and is dropped.
    if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      out.append(c);
      out.append(text.at(++i));
      continue;
    }
    if (c.isSurrogate()) continue;
    if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) continue;
    if (u == 0xFFFE || u == 0xFFFF) continue;
    out.append(c);
  }
  return out;
}

}  // namespace qv
