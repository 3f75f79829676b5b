#include "client/protocol/screenplay_revision_token.h"

#include "client/protocol/definitions/screenplay_block.h"
#include "platform/json/json_string.h"

#include <QCryptographicHash>

namespace qv {

QString screenplayContentJson(const std::vector<ScreenplayBlock>& blocks) {
  // An unpaired surrogate half is escaped: written as it stands it would turn into U+FFFD and two
  // different texts would share a token.
  const auto appendString = [](QString& out, QStringView text) {
    appendJsonString(out, text, LoneSurrogate::escape);
  };
  QString json = QStringLiteral("[");
  bool first = true;
  for (const ScreenplayBlock& block : blocks) {
    if (!first) json += u',';
    first = false;
    json += u"{\"elementType\":";
    appendString(json, block.elementType);
    json += u",\"text\":";
    appendString(json, block.text);
    json += u",\"metadataJson\":";
    if (block.metadataJson) {
      appendString(json, *block.metadataJson);
    } else {
      json += u"null";
    }
    json += u'}';
  }
  json += u']';
  return json;
}

QString screenplayRevisionToken(const std::vector<ScreenplayBlock>& blocks) {
  const QString json = screenplayContentJson(blocks);
  const QByteArray digest = QCryptographicHash::hash(json.toUtf8(), QCryptographicHash::Sha256);
  return QStringLiteral("sha256:") + QString::fromLatin1(digest.toHex());
}

}  // namespace qv
