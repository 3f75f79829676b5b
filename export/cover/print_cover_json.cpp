#include "export/cover/print_cover_json.h"

#include "platform/json/json.h"

namespace qv {

QString coverValueText(const Json& value) { return QString::fromUtf8(dumpJson(value)); }

QString coverValueString(const Json& value) {
  return value.is_string() ? jsonToQString(value.get_ref<const std::string&>()) : coverValueText(value);
}

ArgumentError coverJsonError(const char* field, const Json& value, const char* message) {
  return ArgumentError::forField(QString::fromUtf8(field), coverValueText(value),
                                 message ? QString::fromUtf8(message) : QString());
}

}  // namespace qv
