/*
 * Tells line attributes and marks that typing must not carry on from other keys, and reads the ids
 * out of a worldNode value. The functions keep no state and do not depend on each other.
 */
#include "platform/richtext/rich_text_attributes.h"

#include "platform/json/json.h"
#include "platform/richtext/document_text.h"

#include <array>

namespace qv {

bool isBlockAttribute(std::string_view key) {
  static constexpr std::array<std::string_view, 8> keys = {
      "header", "list", "align", "indent", "blockquote", "code-block", "highlight", "direction"};
  for (auto k : keys)
    if (k == key) return true;
  return false;
}

bool isNonInheritedMark(std::string_view key) {
  return key == kWorldNodeAttribute || key == kFootnoteAttribute || key == kTrackedInsertAttribute ||
         key == kTrackedDeleteAttribute;
}

QStringList worldNodeIds(const Json& value) {
  if (!value.is_string()) return {};
  const QString text = jsonToQString(value.get_ref<const std::string&>());
  const QString trimmed = trimForCounts(text).toString();
  if (trimmed.isEmpty()) return {};
  // Without a leading bracket the whole text is one id: " AB-1 " gives "ab-1". With one it must
  // decode as an array, so "[AB" gives no ids.
  if (!trimmed.startsWith(u'[')) return {trimmed.toLower()};
  QStringList ids;
  try {
    const Json array = parseJson(trimmed.toUtf8());
    if (!array.is_array()) return {};
    for (const auto& element : array)
      if (element.is_string()) ids << jsonToQString(element.get_ref<const std::string&>()).toLower();
  } catch (const std::exception&) {
    return {};
  }
  return ids;
}

}  // namespace qv
