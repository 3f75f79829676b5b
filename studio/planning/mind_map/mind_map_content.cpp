/*
 * Converts a mind map between its structs and its stored JSON text, and node colours between enum
 * member, stored name and display colour. Reading runs from deserialize through the parser into
 * the content, node and link fromJson functions, whose helpers throw FormatError at the first
 * missing or mistyped key, so a caller gets a whole map or none. Writing goes through the matching
 * toJson methods.
 */
#include "studio/planning/mind_map/mind_map_content.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "studio/theme/theme.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// The returned reference points into `object`, which must outlive its use. A key holding null
// counts as present here and fails the caller's type check instead.
const Json& member(const Json& object, const char* key, const char* what) {
  const auto it = object.find(key);
  if (it == object.end()) {
    throw FormatError(QStringLiteral("Mind map %1 lacks \"%2\"").arg(QLatin1String(what), QLatin1String(key)));
  }
  return *it;
}

// Being noreturn, this lets callers use the value straight after a one-line type check.
[[noreturn]] void wrongType(const char* key, const char* what, const char* expected) {
  throw FormatError(QStringLiteral("Mind map %1 key \"%2\" is not %3")
                        .arg(QLatin1String(what), QLatin1String(key), QLatin1String(expected)));
}

QString requiredString(const Json& object, const char* key, const char* what) {
  const Json& value = member(object, key, what);
  if (!value.is_string()) wrongType(key, what, "a string");
  return jsonToQString(value.get_ref<const std::string&>());
}

// Integers pass as well as fractions, so a stored 2500 reads as 2500.0.
double requiredNumber(const Json& object, const char* key, const char* what) {
  const Json& value = member(object, key, what);
  if (!value.is_number()) wrongType(key, what, "a number");
  return value.get<double>();
}

// Missing and null leave the field unset.
const Json* present(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// The message can name a node outright because only MindMapNode::fromJson calls this.
std::optional<QString> optionalString(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) wrongType(key, "node", "a string");
  return jsonToQString(value->get_ref<const std::string&>());
}

// Checks every element before the caller decodes the first one. An empty list passes.
const Json& requiredObjectArray(const Json& object, const char* key) {
  const Json& value = member(object, key, "content");
  if (!value.is_array()) wrongType(key, "content", "a list");
  for (const Json& element : value) {
    if (!element.is_object()) wrongType(key, "content", "a list of objects");
  }
  return value;
}

}  // namespace

// These names are part of the stored form. Renaming one makes maps saved under the old name read
// as primary, through the fallback in mindMapNodeColorFromName.
QString mindMapNodeColorName(MindMapNodeColor color) {
  switch (color) {
    case MindMapNodeColor::primary: return QStringLiteral("primary");
    case MindMapNodeColor::sage: return QStringLiteral("sage");
    case MindMapNodeColor::gold: return QStringLiteral("gold");
    case MindMapNodeColor::teal: return QStringLiteral("teal");
    case MindMapNodeColor::red: return QStringLiteral("red");
    case MindMapNodeColor::grey: return QStringLiteral("grey");
  }
  return QStringLiteral("primary");
}

// The fixed values here also serve as reference points for mindMapNodeColorFromLegacyArgb, so
// altering one can change which member an old numeric colour turns into.
QColor mindMapNodeColorValue(const Theme& theme, MindMapNodeColor color) {
  switch (color) {
    case MindMapNodeColor::primary: return theme.interfaceBlue;
    case MindMapNodeColor::sage: return QColor::fromRgba(0xFF6F8A7A);
    case MindMapNodeColor::gold: return QColor::fromRgba(0xFFC89D4A);
    case MindMapNodeColor::teal: return theme.info;
    case MindMapNodeColor::red: return QColor::fromRgba(0xFF8A4A4A);
    case MindMapNodeColor::grey: return QColor::fromRgba(0xFF9698B4);
  }
  return theme.interfaceBlue;
}

// Searches kMindMapNodeColors, so a new enum member must also join that array or its stored name
// reads back as primary.
MindMapNodeColor mindMapNodeColorFromName(const QString& name) {
  for (const MindMapNodeColor color : kMindMapNodeColors) {
    if (mindMapNodeColorName(color) == name) return color;
  }
  return MindMapNodeColor::primary;
}

// Picks the smallest squared distance over red, green and blue. For example, 0xFFC89D4B splits
// into 200, 157 and 75, which lies about 1 away from gold at 200, 157, 74.
MindMapNodeColor mindMapNodeColorFromLegacyArgb(std::int64_t argb) {
  const double red = double((argb >> 16) & 0xFF), green = double((argb >> 8) & 0xFF), blue = double(argb & 0xFF);
  MindMapNodeColor best = MindMapNodeColor::primary;
  double bestDistance = std::numeric_limits<double>::infinity();
  // Measured against the classic palette, so a stored map reads the same whichever palette is in use.
  for (const MindMapNodeColor color : kMindMapNodeColors) {
    const QColor value = mindMapNodeColorValue(Theme::classic(), color);
    const double dr = value.redF() * 255 - red, dg = value.greenF() * 255 - green, db = value.blueF() * 255 - blue;
    const double distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = color;
    }
  }
  return best;
}

// An unset entity field writes no key, and fromJson reads a missing key as unset, so the state
// survives a round trip. The colour goes out as "colorKey" even when it was read from a numeric
// "color".
Json MindMapNode::toJson() const {
  Json json = Json::object();
  json["id"] = id;
  json["text"] = text;
  json["x"] = double(position.x());
  json["y"] = double(position.y());
  json["colorKey"] = mindMapNodeColorName(colorKey);
  json["collapsed"] = collapsed;
  if (entityKind) json["entityKind"] = *entityKind;
  if (entityId) json["entityId"] = *entityId;
  if (entityTitle) json["entityTitle"] = *entityTitle;
  if (worldNodeType) json["worldNodeType"] = *worldNodeType;
  return json;
}

// Keys not read here are dropped, so they vanish when the map is next written.
MindMapNode MindMapNode::fromJson(const Json& json) {
  if (!json.is_object()) throw FormatError(QStringLiteral("Mind map node is not an object"));
  MindMapNode node;
  node.id = requiredString(json, "id", "node");
  node.text = requiredString(json, "text", "node");
  node.position = QPointF(requiredNumber(json, "x", "node"), requiredNumber(json, "y", "node"));
  // A non-null "colorKey" wins, even if its name is unknown and yields primary; "color" is then
  // not looked at. With neither key the node keeps the default, primary.
  if (const Json* key = present(json, "colorKey")) {
    if (!key->is_string()) wrongType("colorKey", "node", "a string");
    node.colorKey = mindMapNodeColorFromName(jsonToQString(key->get_ref<const std::string&>()));
  } else if (const Json* legacy = present(json, "color")) {
    if (!legacy->is_number()) wrongType("color", "node", "a number");
    const double value = legacy->get<double>();
    // Truncated towards zero; values outside the 64-bit range keep only what the masks read.
    const double clamped = std::isfinite(value) ? std::clamp(value, -9.0e18, 9.0e18) : 0.0;
    // Converting a double outside the 64-bit range is undefined, so the clamp has to come first;
    // 9.0e18 lies just below 2^63, about 9.22e18. A 32-bit signed type would be too small:
    // 0xFFC89D4A is 4291337546.
    node.colorKey = mindMapNodeColorFromLegacyArgb(std::int64_t(clamped));
  }
  if (const Json* collapsed = present(json, "collapsed")) {
    if (!collapsed->is_boolean()) wrongType("collapsed", "node", "true or false");
    node.collapsed = collapsed->get<bool>();
  }
  node.entityKind = optionalString(json, "entityKind");
  node.entityId = optionalString(json, "entityId");
  node.entityTitle = optionalString(json, "entityTitle");
  node.worldNodeType = optionalString(json, "worldNodeType");
  return node;
}

Json MindMapLink::toJson() const {
  Json json = Json::object();
  json["id"] = id;
  json["fromNodeId"] = fromNodeId;
  json["toNodeId"] = toNodeId;
  return json;
}

// Braced initialisers run left to right, so a link lacking several keys is reported by the first
// of them. The ids are not compared with the nodes.
MindMapLink MindMapLink::fromJson(const Json& json) {
  if (!json.is_object()) throw FormatError(QStringLiteral("Mind map link is not an object"));
  return MindMapLink{requiredString(json, "id", "link"), requiredString(json, "fromNodeId", "link"),
                     requiredString(json, "toNodeId", "link")};
}

Json MindMapContent::toJson() const {
  Json nodeList = Json::array(), linkList = Json::array();
  for (const MindMapNode& node : nodes) nodeList.push_back(node.toJson());
  for (const MindMapLink& link : links) linkList.push_back(link.toJson());
  Json json = Json::object();
  json["nodes"] = std::move(nodeList);
  json["links"] = std::move(linkList);
  return json;
}

// Both lists are checked before either is decoded. Stored order is kept, since it carries meaning
// for nodes and links alike, and duplicate ids are let through.
MindMapContent MindMapContent::fromJson(const Json& json) {
  if (!json.is_object()) throw FormatError(QStringLiteral("Mind map content is not an object"));
  const Json& nodeList = requiredObjectArray(json, "nodes");
  const Json& linkList = requiredObjectArray(json, "links");
  MindMapContent content;
  content.nodes.reserve(nodeList.size());
  for (const Json& node : nodeList) content.nodes.push_back(MindMapNode::fromJson(node));
  content.links.reserve(linkList.size());
  for (const Json& link : linkList) content.links.push_back(MindMapLink::fromJson(link));
  return content;
}

QString MindMapContent::serialize() const { return QString::fromUtf8(dumpJson(toJson())); }

// Empty text has to return before the parser, because it is not valid JSON. Text of blanks alone
// is not empty and does go to the parser.
MindMapContent MindMapContent::deserialize(const QString& text) {
  if (text.isEmpty()) return {};
  return fromJson(parseJson(text.toUtf8()));
}

// A linear search in which the first of several nodes with the same id wins. The pointer refers
// into the vector, so adding or removing nodes can invalidate it.
MindMapNode* MindMapContent::nodeById(const QString& id) {
  for (MindMapNode& node : nodes) {
    if (node.id == id) return &node;
  }
  return nullptr;
}

// Reuses the search above; that overload modifies nothing itself, and the result is const again on
// return.
const MindMapNode* MindMapContent::nodeById(const QString& id) const {
  return const_cast<MindMapContent*>(this)->nodeById(id);
}

MindMapContent decodeMindMapContent(const std::optional<QString>& stored) {
  return MindMapContent::deserialize(stored.value_or(QString()));
}

}  // namespace qv
