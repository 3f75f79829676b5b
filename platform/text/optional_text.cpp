#include "platform/text/optional_text.h"

#include "platform/json/json.h"
#include "platform/richtext/document_text.h"

namespace qv {

std::optional<QString> optionalText(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QStringView trimmed = trimForCounts(*text);
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed.toString();
}

std::optional<QString> optionalText(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return optionalText(std::optional<QString>(jsonToQString(value.get_ref<const std::string&>())));
  try {
    return optionalText(std::optional<QString>(QString::fromUtf8(dumpJson(value))));
  } catch (const std::exception&) {
    // Only a string nested in a list or object with broken UTF-8 gets here; such a value says nothing.
    return std::nullopt;
  }
}

}  // namespace qv
