#include "client/protocol/screenplay_revision_token.h"

#include "client/protocol/definitions/all_records.h"

#include <QCryptographicHash>

namespace qv {
namespace {

void appendHex4(QString& out, char16_t unit) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  out += u"\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += QChar(kDigits[(unit >> shift) & 0xf]);
}

void appendJsonString(QString& out, QStringView text) {
  out += u'"';
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t unit = text[i].unicode();
    switch (unit) {
      case u'"':
        out += u"\\\"";
        break;
      case u'\\':
        out += u"\\\\";
        break;
      case u'\b':
        out += u"\\b";
        break;
      case u'\t':
        out += u"\\t";
        break;
      case u'\n':
        out += u"\\n";
        break;
      case u'\f':
        out += u"\\f";
        break;
      case u'\r':
        out += u"\\r";
        break;
      default:
        if (unit < 0x20) {
          appendHex4(out, unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && text[i + 1].isLowSurrogate()) {
          out += text[i];
          out += text[++i];
        } else if (QChar::isSurrogate(unit)) {
          // An unpaired half has no UTF-8 form; written as it stands it would turn into U+FFFD and two
          // different texts would share a token.
          appendHex4(out, unit);
        } else {
          out += QChar(unit);
        }
    }
  }
  out += u'"';
}

}  // namespace

QString screenplayRevisionToken(const std::vector<ScreenplayBlock>& blocks) {
  QString json = QStringLiteral("[");
  bool first = true;
  for (const ScreenplayBlock& block : blocks) {
    if (!first) json += u',';
    first = false;
    json += u"{\"elementType\":";
    appendJsonString(json, block.elementType);
    json += u",\"text\":";
    appendJsonString(json, block.text);
    json += u",\"metadataJson\":";
    if (block.metadataJson) {
      appendJsonString(json, *block.metadataJson);
    } else {
      json += u"null";
    }
    json += u'}';
  }
  json += u']';
  const QByteArray digest = QCryptographicHash::hash(json.toUtf8(), QCryptographicHash::Sha256);
  return QStringLiteral("sha256:") + QString::fromLatin1(digest.toHex());
}

}  // namespace qv
