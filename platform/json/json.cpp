#include "platform/json/json.h"

#include "platform/core/errors.h"

namespace qv {

Json parseJson(QByteArrayView text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    throw FormatError(QStringLiteral("Invalid JSON: %1").arg(QString::fromUtf8(e.what())));
  }
}

QByteArray dumpJson(const Json& value) {
  const std::string text = value.dump();
  return QByteArray(text.data(), qsizetype(text.size()));
}

}  // namespace qv
