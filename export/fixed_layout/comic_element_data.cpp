/*
 * Turns a stored comic element into a typed value and back. Reading starts at fromRecord or
 * fromStorage, which parses the geometry and payload texts, fills the fields of the element's kind
 * and puts the remaining payload keys into extra. Writing goes through payloadJson and
 * geometryJson, which rebuild the two objects from those fields. Both directions ask ownedKeys
 * which payload keys belong to a kind, so a key added to one side must be added to that list and
 * to the other side. Frame and crop are clamped at writing, so values in memory may still lie out
 * of range.
 */
#include "export/fixed_layout/comic_element_data.h"

#include "client/protocol/definitions/comic_element.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QHash>

#include <array>
#include <functional>
#include <span>
#include <string_view>

namespace qv {

using namespace comic_layout;

namespace comic_element_data {
namespace {

// Indexed by the enum value and cast back from the index, so the order must match
// ComicElementType: index 3, "sfx", is soundEffect.
constexpr std::array<const char*, 5> kTypeTexts = {"artwork", "balloon", "caption", "sfx", "text"};
// Same pairing with ComicBalloonShape: the position is the enum value.
constexpr std::array<const char*, 4> kShapeNames = {"speech", "thought", "whisper", "shout"};

// The payload keys each kind reads and writes itself; a balloon also owns the older "kind" key.
constexpr std::string_view kArtworkKeys[] = {"assetId", "crop"};
// "kind" is read when "shape" is missing or null but is never written, so a stored {"kind":
// "shout"} is saved with "shape": "shout" and no "kind".
constexpr std::string_view kBalloonKeys[] = {"shape", "kind", "text", "tail", "style"};
constexpr std::string_view kLetteringKeys[] = {"text", "style"};
constexpr std::string_view kTextKeys[] = {"delta", "style", "color", "alignment"};

// The payload keys each kind reads and writes itself; a balloon also owns the older "kind" key.
std::span<const std::string_view> ownedKeys(ComicElementType type) {
  switch (type) {
    case ComicElementType::artwork:
      return kArtworkKeys;
    case ComicElementType::balloon:
      return kBalloonKeys;
    case ComicElementType::caption:
    case ComicElementType::soundEffect:
      return kLetteringKeys;
    case ComicElementType::text:
      return kTextKeys;
  }
  // Reached only by a value outside the enum; with an empty list no key is dropped.
  return {};
}

// A style that is not an object reads as the empty style and does not fail, unlike a text of the
// wrong kind.
JsonObjectValue styleOf(const Json& payload) {
  const Json* style = _mapValue(payload, "style");
  return style == nullptr ? JsonObjectValue() : JsonObjectValue(*style);
}

// Adding 1 separates a present text whose hash is 0 from an absent one.
std::size_t hashText(const std::optional<QString>& text) { return text ? qHash(*text) + 1 : 0; }

// Uses _hashReal because 0.0 and -0.0 compare equal and so must hash alike.
std::size_t hashReal(const std::optional<double>& value) { return value ? _hashReal(*value) + 1 : 0; }

}  // namespace
}  // namespace comic_element_data

using namespace comic_element_data;

QString comicElementTypeText(ComicElementType type) {
  return QString::fromLatin1(kTypeTexts[std::size_t(type)]);
}

// The match is exact and case-sensitive: "SFX" names no kind.
std::optional<ComicElementType> comicElementTypeFromText(const QString& text) {
  for (std::size_t i = 0; i < kTypeTexts.size(); ++i) {
    if (text == QLatin1String(kTypeTexts[i])) return ComicElementType(i);
  }
  return std::nullopt;
}

QString comicBalloonShapeName(ComicBalloonShape shape) {
  return QString::fromLatin1(kShapeNames[std::size_t(shape)]);
}

ComicBalloonShape comicBalloonShapeOf(const Json* value) {
  if (value == nullptr || !value->is_string()) return ComicBalloonShape::speech;
  const std::string& name = value->get_ref<const std::string&>();
  for (std::size_t i = 0; i < kShapeNames.size(); ++i) {
    if (name == kShapeNames[i]) return ComicBalloonShape(i);
  }
  return ComicBalloonShape::speech;
}

ComicElementData ComicElementData::fromStorage(const QString& id, const std::optional<QString>& panelId,
                                               const QString& type, std::int64_t sortOrder,
                                               std::int64_t readingOrder, const QString& geometryJson,
                                               const QString& payloadJson) {
  // Geometry is parsed before the payload, and the type is checked last, so a record with several
  // faults reports the geometry first.
  const Json geometry = _jsonObject(geometryJson, QStringLiteral("geometry"));
  const Json payload = _jsonObject(payloadJson, QStringLiteral("payload"));
  const std::optional<ComicElementType> kind = comicElementTypeFromText(type);
  if (!kind) throw FormatError(QStringLiteral("Unsupported comic element type: ") + type, type);

  ComicElementData data;
  data.id = id;
  data.panelId = panelId;
  data.type = *kind;
  data.sortOrder = sortOrder;
  data.readingOrder = readingOrder;
  data.frame = NormalizedRect::fromJson(geometry);
  data.rotationDegrees = _numberAt(geometry, "rotationDegrees", 0);

  switch (*kind) {
    case ComicElementType::artwork: {
      // A missing id becomes a present, empty text; after reading, an assetId without a value
      // therefore means another kind of element.
      data.assetId = _text(payload, "assetId", {});
      const Json* crop = _mapValue(payload, "crop");
      data.crop = crop != nullptr && crop->is_object() ? NormalizedCrop::fromJson(*crop) : NormalizedCrop{};
      break;
    }
    case ComicElementType::balloon: {
      const Json* shape = _mapValue(payload, "shape");
      // Only a missing or null shape falls back to "kind". {"shape": null, "kind": "whisper"}
      // gives whisper, but {"shape": "square", "kind": "whisper"} gives speech, since the unknown
      // name is not looked up further.
      if (shape == nullptr || shape->is_null()) shape = _mapValue(payload, "kind");
      data.shape = comicBalloonShapeOf(shape);
      data.text = _text(payload, "text", {});
      const Json* tail = _mapValue(payload, "tail");
      // Each coordinate falls back by itself: a tail of {"x": 0.2} gives (0.2, 1.0), and a tail
      // that is no object gives (0.5, 1.0).
      const bool hasTail = tail != nullptr && tail->is_object();
      data.tailX = hasTail ? _numberAt(*tail, "x", 0.5) : 0.5;
      data.tailY = hasTail ? _numberAt(*tail, "y", 1.0) : 1.0;
      data.style = styleOf(payload);
      break;
    }
    case ComicElementType::caption:
    case ComicElementType::soundEffect:
      data.text = _text(payload, "text", {});
      data.style = styleOf(payload);
      break;
    case ComicElementType::text:
      // The fallback is an empty operation list; a stored empty text is kept as it is.
      data.delta = _text(payload, "delta", QStringLiteral("[]"));
      data.style = styleOf(payload);
      data.color = _text(payload, "color", QStringLiteral("#000000"));
      data.alignment = _text(payload, "alignment", QStringLiteral("left"));
      break;
  }
  // Only this kind's own keys are removed. A caption payload with "text", "style" and "tail"
  // leaves "tail" in extra, because captions do not own it.
  data.extra = JsonObjectValue(_without(payload, ownedKeys(*kind)));
  return data;
}

ComicElementData ComicElementData::fromRecord(const ComicElement& record) {
  return fromStorage(record.id.toString(),
                     record.panelId ? std::optional<QString>(record.panelId->toString()) : std::nullopt, record.type,
                     record.sortOrder, record.readingOrder, record.geometryJson, record.payloadJson);
}

// Writes each key the kind owns, apart from a balloon's "kind", filling absent values with the
// defaults used for reading. Fields of other kinds are ignored: a text set on an artwork element
// never reaches its payload.
Json ComicElementData::payloadJson() const {
  // Owned keys are left out of the extra part even if a caller put them there, so none is written twice.
  Json out = _without(extra.json(), ownedKeys(type));
  switch (type) {
    case ComicElementType::artwork:
      out["assetId"] = assetId.value_or(QString());
      out["crop"] = crop.value_or(NormalizedCrop{}).clamp().toJson();
      break;
    case ComicElementType::balloon: {
      out["shape"] = comicBalloonShapeName(shape.value_or(ComicBalloonShape::speech));
      out["text"] = text.value_or(QString());
      Json tail = Json::object();
      // The tail is checked for being finite, since JSON has no NaN or infinity, but is not
      // clamped: a tail may point outside the box, as the 1.15 in comicScriptLinePayload does.
      tail["x"] = _finite(tailX.value_or(0.5), 0.5);
      tail["y"] = _finite(tailY.value_or(1.0), 1.0);
      out["tail"] = std::move(tail);
      out["style"] = style.json();
      break;
    }
    case ComicElementType::caption:
    case ComicElementType::soundEffect:
      out["text"] = text.value_or(QString());
      out["style"] = style.json();
      break;
    case ComicElementType::text:
      out["delta"] = delta.value_or(QStringLiteral("[]"));
      out["style"] = style.json();
      out["color"] = color;
      out["alignment"] = alignment;
      break;
  }
  return out;
}

QString ComicElementData::payloadText() const { return QString::fromUtf8(dumpJson(payloadJson())); }

Json ComicElementData::geometryJson() const {
  Json out = frame.clamp().toJson();
  // The angle is not reduced to one turn: 450 is stored as 450.
  out["rotationDegrees"] = _finite(rotationDegrees, 0);
  return out;
}

QString ComicElementData::geometryText() const { return QString::fromUtf8(dumpJson(geometryJson())); }

// Values are taken over unchecked and unclamped. Apart from panelId, an optional field can be
// replaced here but not emptied, because an absent change means "keep".
ComicElementData ComicElementData::copyWith(const Changes& changes) const {
  ComicElementData copy = *this;
  // A separate flag is needed because an absent panelId already means no change.
  if (changes.clearPanelId) {
    copy.panelId.reset();
  } else if (changes.panelId) {
    copy.panelId = changes.panelId;
  }
  if (changes.sortOrder) copy.sortOrder = *changes.sortOrder;
  if (changes.readingOrder) copy.readingOrder = *changes.readingOrder;
  if (changes.frame) copy.frame = *changes.frame;
  if (changes.rotationDegrees) copy.rotationDegrees = *changes.rotationDegrees;
  if (changes.assetId) copy.assetId = changes.assetId;
  if (changes.crop) copy.crop = changes.crop;
  if (changes.style) copy.style = *changes.style;
  // Presence decides, not content: an empty text replaces the held one, just as a sortOrder of 0
  // does.
  if (changes.text) copy.text = changes.text;
  if (changes.delta) copy.delta = changes.delta;
  if (changes.shape) copy.shape = changes.shape;
  if (changes.tailX) copy.tailX = changes.tailX;
  if (changes.tailY) copy.tailY = changes.tailY;
  if (changes.color) copy.color = *changes.color;
  if (changes.alignment) copy.alignment = *changes.alignment;
  return copy;
}

// Must agree with the defaulted ==: elements that compare equal need equal hashes, so nothing that
// == ignores may be mixed in.
std::size_t ComicElementData::hash() const {
  std::size_t seed = qHash(id);
  _hashMix(seed, hashText(panelId));
  _hashMix(seed, std::size_t(type));
  _hashMix(seed, std::hash<std::int64_t>{}(sortOrder));
  _hashMix(seed, std::hash<std::int64_t>{}(readingOrder));
  _hashMix(seed, frame.hash());
  _hashMix(seed, _hashReal(rotationDegrees));
  _hashMix(seed, hashText(assetId));
  _hashMix(seed, crop ? crop->hash() + 1 : 0);
  // Speech has the enum value 0, so it hashes as 1 and stays apart from no shape.
  _hashMix(seed, shape ? std::size_t(*shape) + 1 : 0);
  _hashMix(seed, hashText(text));
  _hashMix(seed, hashText(delta));
  _hashMix(seed, hashReal(tailX));
  _hashMix(seed, hashReal(tailY));
  _hashMix(seed, style.hash());
  _hashMix(seed, qHash(color));
  _hashMix(seed, qHash(alignment));
  _hashMix(seed, extra.hash());
  return seed;
}

// Builds the JSON directly, with the keys fromStorage reads for the same kind. "scriptLineId" is
// in no owned list, so it lands in extra on reading and survives later edits.
Json comicScriptLinePayload(ComicElementType type, const QString& text, const std::optional<QString>& scriptLineId) {
  if (type == ComicElementType::artwork) throw ArgumentError(QStringLiteral("Artwork is not a script line."));
  const QString trimmed = text.trimmed();
  Json out = Json::object();
  const QString lineId = scriptLineId.value_or(QString()).trimmed();
  if (!lineId.isEmpty()) out["scriptLineId"] = lineId;
  switch (type) {
    case ComicElementType::balloon: {
      out["shape"] = "speech";
      out["text"] = trimmed;
      Json tail = Json::object();
      tail["x"] = 0.7;
      // Puts the tip beyond the box by 15% of its height: for a box 0.2 high, 0.03 past the edge.
      tail["y"] = 1.15;
      out["tail"] = std::move(tail);
      out["style"] = Json::object();
      break;
    }
    case ComicElementType::caption:
      out["text"] = trimmed;
      out["style"] = Json::object();
      break;
    case ComicElementType::soundEffect: {
      out["text"] = trimmed;
      Json style = Json::object();
      style["fontSize"] = 36;
      style["bold"] = true;
      out["style"] = std::move(style);
      break;
    }
    case ComicElementType::text: {
      Json insert = Json::object();
      // A Delta document ends with a newline, so "Boom" becomes [{"insert":"Boom\n"}].
      insert["insert"] = trimmed + QLatin1Char('\n');
      // Stored as text holding JSON, not as a nested list; _text would throw a TypeError for a
      // list.
      out["delta"] = QString::fromUtf8(dumpJson(Json::array({insert})));
      out["style"] = Json::object();
      out["color"] = "#000000";
      // Written out because a missing alignment would be read as "left".
      out["alignment"] = "center";
      break;
    }
    // Never reached, as artwork is refused at the top; it keeps the switch complete.
    case ComicElementType::artwork:
      break;
  }
  return out;
}

}  // namespace qv
