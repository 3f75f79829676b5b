/*
 * Reads stored JSON so that missing or mistyped data gives an empty result in place of an error.
 * storedObject parses the text, and the other two look keys up in an object that is already
 * parsed.
 */
#include "export/project/stored_json.h"

#include "export/project/project_export_text.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/text/number_text.h"

#include <nlohmann/json.hpp>

namespace qv::project_export {

std::optional<Json> storedObject(const std::optional<QString>& text) {
  if (!text || isBlank(*text)) return std::nullopt;
  try {
    Json json = parseJson(text->toUtf8());
    if (json.is_object()) return json;
  } catch (const Error&) {
  }
  return std::nullopt;
}

const Json* storedList(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return nullptr;
  // The pointer leads into `object`, so the caller must keep that object alive and unchanged while
  // using the list.
  return &*it;
}

QString textField(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  const Json& value = *it;
  if (value.is_string()) return jsonToQString(value.get_ref<const std::string&>());
  if (value.is_number_integer()) {
    // Signed and unsigned numbers are read separately, so values above the signed 64-bit maximum
    // keep their digits.
    return value.is_number_unsigned() ? QString::number(value.get<std::uint64_t>())
                                      : QString::number(value.get<std::int64_t>());
  }
  if (value.is_number_float()) return formatDouble(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  try {
    return QString::fromUtf8(dumpJson(value));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace qv::project_export
