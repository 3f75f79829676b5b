/*
 * Turns an element's stored geometry and payload texts into one typed value. fromRecord hands a
 * record's fields to fromStorage, which parses both texts, reads the frame and rotation, then
 * takes the payload keys that belong to the element's type. The style stays JSON and is looked up
 * again on each call of fontSize, bold and italic.
 */
#include "export/fixed_layout/picture_book_element_data.h"

#include "client/protocol/definitions/picture_book_page_element.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QHash>

#include <nlohmann/json.hpp>

namespace qv {

using namespace comic_layout;

namespace picture_book_element_data {
namespace {

// A text key of the payload: missing or null gives the fallback; any other kind makes the element
// unreadable.
QString textAt(const Json& payload, std::string_view key, const QString& fallback) {
  // A value of the wrong kind arrives as a TypeError; rethrown as a FormatError with the same
  // message, it reaches callers as the same kind of failure as malformed JSON.
  try {
    return _text(payload, key, fallback);
  } catch (const TypeError& error) {
    throw FormatError(error.message());
  }
}

// The added 1 tells an absent text, hashed as 0, from a present one whose own hash is 0.
std::size_t hashOptional(const std::optional<QString>& text) { return text ? qHash(*text) + 1 : 0; }

}  // namespace
}  // namespace picture_book_element_data

using namespace picture_book_element_data;

// The length test comes first because text[0] and the loop need seven characters. "#12abEF"
// passes, "#fff" fails on its length.
bool isHexColor(const QString& text) {
  if (text.size() != 7 || text[0] != QLatin1Char('#')) return false;
  for (qsizetype i = 1; i < 7; ++i) {
    const char16_t c = text[i].unicode();
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!hex) return false;
  }
  return true;
}

PictureBookElementData PictureBookElementData::fromStorage(const QString& id, const QString& type,
                                                           std::int64_t sortOrder, const QString& geometryJson,
                                                           const QString& payloadJson) {
  // Both texts are parsed before the type is looked at, so an unknown type with a broken payload
  // reports the payload.
  const Json geometry = _jsonObject(geometryJson, QStringLiteral("geometry"));
  const Json payload = _jsonObject(payloadJson, QStringLiteral("payload"));
  PictureBookElementData data;
  data.id = id;
  data.type = type;
  data.sortOrder = sortOrder;
  data.frame = NormalizedRect::fromJson(geometry);
  data.rotationDegrees = _numberAt(geometry, "rotationDegrees", 0);
  if (type == QLatin1String("image")) {
    data.assetId = textAt(payload, "assetId", QString());
    const Json* crop = _mapValue(payload, "crop");
    // A crop that is not an object falls back to the default crop, whereas an asset id of the
    // wrong kind throws.
    data.crop = crop != nullptr && crop->is_object() ? NormalizedCrop::fromJson(*crop) : NormalizedCrop{};
  } else if (type == QLatin1String("text")) {
    data.delta = textAt(payload, "delta", QStringLiteral("[]"));
    const Json* style = _mapValue(payload, "style");
    if (style != nullptr) data.style = JsonObjectValue(*style);
    data.color = textAt(payload, "color", QStringLiteral("#000000"));
    data.alignment = textAt(payload, "alignment", QStringLiteral("left"));
  } else {
    throw FormatError(QStringLiteral("Unsupported picture-book element: ") + type);
  }
  return data;
}

PictureBookElementData PictureBookElementData::fromRecord(const PictureBookPageElement& element) {
  return fromStorage(element.id.toString(), element.type, element.sortOrder, element.geometryJson,
                     element.payloadJson);
}

double PictureBookElementData::fontSize() const { return _numberAt(style.json(), "fontSize", 18); }

bool PictureBookElementData::bold() const {
  const Json* value = _mapValue(style.json(), "bold");
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

bool PictureBookElementData::italic() const {
  const Json* value = _mapValue(style.json(), "italic");
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

// Must not mix in anything that == ignores. The style goes in through its own hash, since equal
// styles with differently ordered keys have to give equal results.
std::size_t PictureBookElementData::hash() const {
  std::size_t seed = qHash(id);
  _hashMix(seed, qHash(type));
  _hashMix(seed, std::hash<std::int64_t>{}(sortOrder));
  _hashMix(seed, frame.hash());
  _hashMix(seed, _hashReal(rotationDegrees));
  _hashMix(seed, hashOptional(assetId));
  _hashMix(seed, crop ? crop->hash() + 1 : 0);
  _hashMix(seed, hashOptional(delta));
  _hashMix(seed, style.hash());
  _hashMix(seed, qHash(color));
  _hashMix(seed, qHash(alignment));
  return seed;
}

}  // namespace qv
