/*
 * Moves a title page between its fields and the JSON text that stores it. One table pairs the six
 * keys with their members, and both reading and writing loop over it, so the two directions cannot
 * drift apart. The other entries travel separately as a list of pairs. Reading keeps values as
 * they stand; trimming and dropping blanks happen on the way out.
 */
#include "export/screenplay/screenplay_title_page_data.h"

#include "platform/json/json.h"
#include "platform/text/optional_text.h"

#include <array>

namespace qv {

namespace screenplay_title_page_data {
namespace {

using Field = std::optional<QString> ScreenplayTitlePageData::*;

// Joins a JSON key to a pointer to the member that holds it, so a new text field needs one more
// table row and a larger array size.
struct Key {
  const char* name;
  Field field;
};

// The order of the stored object.
const std::array<Key, 6> kKeys{{{"title", &ScreenplayTitlePageData::title},
                                {"credit", &ScreenplayTitlePageData::credit},
                                {"authors", &ScreenplayTitlePageData::authors},
                                {"contact", &ScreenplayTitlePageData::contact},
                                {"draftDate", &ScreenplayTitlePageData::draftDate},
                                {"revisionLabel", &ScreenplayTitlePageData::revisionLabel}}};

}  // namespace
}  // namespace screenplay_title_page_data

using namespace screenplay_title_page_data;

const ScreenplayTitlePageData ScreenplayTitlePageData::empty{};

ScreenplayTitlePageData ScreenplayTitlePageData::fromJson(const std::optional<QString>& text) {
  if (!text) return empty;
  Json decoded;
  try {
    decoded = parseJson(text->toUtf8());
  } catch (const std::exception&) {
    return empty;  // a damaged page must not keep the screenplay from opening
  }
  if (!decoded.is_object()) return empty;
  ScreenplayTitlePageData page;
  for (const Key& key : kKeys) {
    const auto found = decoded.find(key.name);
    // A missing key and a null both leave the field absent.
    if (found == decoded.end() || found->is_null()) continue;
    // One wrong type discards the fields already read too: a title "A" with a credit of 5 gives
    // the empty page.
    if (!found->is_string()) return empty;
    page.*key.field = jsonToQString(found->get_ref<const std::string&>());
  }
  const auto other = decoded.find("otherFields");
  if (other != decoded.end() && other->is_array()) {
    for (const Json& entry : *other) {
      // The size is tested before the elements are indexed. A bad entry is skipped alone:
      // ["Notes"] is dropped while ["Notes", "x"] beside it stays.
      if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_string()) continue;
      page.otherFields.emplace_back(jsonToQString(entry[0].get_ref<const std::string&>()),
                                    jsonToQString(entry[1].get_ref<const std::string&>()));
    }
  }
  return page;
}

std::vector<std::pair<QString, QString>> ScreenplayTitlePageData::toJson() const {
  std::vector<std::pair<QString, QString>> map;
  for (const Key& key : kKeys) {
    if (const std::optional<QString> value = optionalText(this->*key.field))
      map.emplace_back(QString::fromLatin1(key.name), *value);
  }
  return map;
}

std::vector<std::pair<QString, QString>> ScreenplayTitlePageData::keptOtherFields() const {
  std::vector<std::pair<QString, QString>> kept;
  for (const auto& [key, value] : otherFields) {
    const QString k = key.trimmed();
    const QString v = value.trimmed();
    if (!k.isEmpty() && !v.isEmpty()) kept.emplace_back(k, v);
  }
  return kept;
}

std::optional<QString> ScreenplayTitlePageData::toJsonText() const {
  const auto map = toJson();
  const auto other = keptOtherFields();
  // Other entries alone are enough for a page to be stored.
  if (map.empty() && other.empty()) return std::nullopt;
  Json object = Json::object();
  for (const auto& [key, value] : map) object[key.toStdString()] = value.toStdString();
  if (!other.empty()) {
    Json list = Json::array();
    // Pairs in an array rather than members of an object, so file order and repeated keys survive.
    for (const auto& [key, value] : other) list.push_back(Json::array({key.toStdString(), value.toStdString()}));
    object["otherFields"] = std::move(list);
  }
  return QString::fromUtf8(dumpJson(object));
}

}  // namespace qv
