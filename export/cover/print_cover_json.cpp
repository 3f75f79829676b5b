/*
 * Converts cover JSON values to Qt text and numbers and optional text to JSON, and builds field
 * errors that carry the offending value through the same compact dump.
 */
#include "export/cover/print_cover_json.h"

#include "platform/json/json.h"

namespace qv {

QString coverValueText(const Json& value) { return QString::fromUtf8(dumpJson(value)); }

QString coverValueString(const Json& value) {
  // Strings bypass the dump because it would add quotes and escapes.
  return value.is_string() ? jsonToQString(value.get_ref<const std::string&>()) : coverValueText(value);
}

Json coverTextOrNull(const std::optional<QString>& text) {
  return text ? Json(text->toStdString()) : Json(nullptr);
}

double coverNumberOr(const Json& object, const char* key, double fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

ArgumentError coverJsonError(const char* field, const Json& value, const char* message) {
  // A null message is handed on as a null QString.
  return ArgumentError::forField(QString::fromUtf8(field), coverValueText(value),
                                 message ? QString::fromUtf8(message) : QString());
}

}  // namespace qv
