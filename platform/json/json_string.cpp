/*
 * Writes UTF-16 text as a JSON string literal in one pass, copying plain runs whole and treating
 * the remaining units one by one. A unit that stops a run is a quote, a backslash, a control
 * character or a surrogate.
 */
#include "platform/json/json_string.h"

namespace qv {

namespace {

// Takes four bits at a time from the top, so 0xD83D gives the digits d, 8, 3, d.
void appendHex4(QString& out, char16_t unit) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  out += u"\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += QChar(kDigits[(unit >> shift) & 0xf]);
}

}  // namespace

void appendJsonString(QString& out, QStringView text, LoneSurrogate lone) {
  out += u'"';
  const qsizetype n = text.size();
  const QChar* data = text.data();
  for (qsizetype i = 0; i < n; ++i) {
    // Runs of characters that need no escape go in whole.
    qsizetype plainEnd = i;
    while (plainEnd < n) {
      const char16_t p = data[plainEnd].unicode();
      if (p < 0x20 || p == u'"' || p == u'\\' || QChar::isSurrogate(p)) break;
      ++plainEnd;
    }
    if (plainEnd > i) {
      out.append(data + i, plainEnd - i);
      // The loop's own ++i then lands on plainEnd, the first unit that needs a closer look.
      i = plainEnd - 1;
      continue;
    }
    const char16_t c = data[i].unicode();
    switch (c) {
      case u'"': out += QLatin1String("\\\""); continue;
      case u'\\': out += QLatin1String("\\\\"); continue;
      case u'\b': out += QLatin1String("\\b"); continue;
      case u'\f': out += QLatin1String("\\f"); continue;
      case u'\n': out += QLatin1String("\\n"); continue;
      case u'\r': out += QLatin1String("\\r"); continue;
      case u'\t': out += QLatin1String("\\t"); continue;
      default: break;
    }
    if (c < 0x20) {
      appendHex4(out, c);
    } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(data[i + 1].unicode())) {
      out += data[i];
      // Steps past the low half too, or the next round would take it for a lone surrogate.
      out += data[++i];
    } else if (lone == LoneSurrogate::escape) {
      appendHex4(out, c);
    } else {
      out += QChar(0xFFFD);
    }
  }
  out += u'"';
}

}  // namespace qv
