/*
 * Converts a research board between its stored JSON text and the typed elements and connections
 * the editor works on. Reading runs from parseJson through one readList per list into each item's
 * fromJson, where the helpers at the top check keys one at a time and throw at the first that does
 * not fit. Writing runs the other way, item by item through toJson. The values that depend on an
 * element's kind travel in ElementProperties, which owns its JSON object on the heap and copies it
 * deeply.
 */
#include "studio/planning/research_board/research_board_models.h"

#include "platform/core/errors.h"
#include "platform/core/uuid.h"
#include "platform/json/json.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace qv {

namespace {

// ---- element and connection fields ----

QString keyText(const char* key) { return QString::fromLatin1(key); }

[[noreturn]] void wrongValue(const char* key, const char* expected) {
  throw TypeError(QStringLiteral("\"%1\" must be %2").arg(keyText(key), QLatin1String(expected)));
}

// The result refers into `object`, so it must not outlive it. A key that holds null counts as
// present here and fails the caller's type check instead.
const Json& required(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw FormatError(QStringLiteral("\"%1\" is missing").arg(keyText(key)));
  return *it;
}

// A missing key and an explicit null both give nullptr, so the null that toJson writes for an
// absent group or colour reads back as absent.
const Json* optionalValue(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

QString requiredString(const Json& object, const char* key) {
  const Json& value = required(object, key);
  if (!value.is_string()) wrongValue(key, "a string");
  return jsonToQString(value.get_ref<const std::string&>());
}

double requiredNumber(const Json& object, const char* key) {
  const Json& value = required(object, key);
  if (!value.is_number()) wrongValue(key, "a number");
  return value.get<double>();
}

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// The fallback is chosen before clamping, otherwise an infinite width would become 40000 instead
// of its default. With a fallback of 200, infinity gives 200, while the finite values 0 and -5
// give 1, and 50000 gives 40000.
double sizeFrom(double value, double fallback) {
  return std::clamp(finiteOr(value, fallback), 1.0, kBoardSceneExtent);
}

std::optional<QRgb> colorFrom(const Json& object) {
  const Json* value = optionalValue(object, "color");
  if (!value) return std::nullopt;
  if (!value->is_number_integer()) wrongValue("color", "an integer");
  // Only the low 32 bits make a colour, as they do for any ARGB integer.
  if (value->is_number_unsigned()) return QRgb(value->get<std::uint64_t>() & 0xFFFFFFFFu);
  // Negative numbers wrap through the unsigned type before masking: -1 becomes 0xFFFFFFFF, opaque
  // white.
  return QRgb(std::uint64_t(value->get<std::int64_t>()) & 0xFFFFFFFFu);
}

// The value is written unsigned, so opaque white is stored as 4294967295 and not as -1. No colour
// is stored as null.
Json colorJson(const std::optional<QRgb>& color) { return color ? Json(std::uint32_t(*color)) : Json(nullptr); }

Json textJson(const QString& text) { return Json(text.toStdString()); }

}  // namespace

// ---- ElementProperties ----

ElementProperties::ElementProperties() : _json(std::make_unique<Json>(Json::object())) {}

// The argument is copied first and checked afterwards; if the check throws, the member already
// built is released and no ElementProperties comes into being.
ElementProperties::ElementProperties(const Json& object) : _json(std::make_unique<Json>(object)) {
  if (!object.is_object()) throw TypeError(QStringLiteral("\"properties\" must be an object"));
}

ElementProperties::ElementProperties(const ElementProperties& other) : _json(std::make_unique<Json>(*other._json)) {}

ElementProperties::ElementProperties(ElementProperties&& other) noexcept
    : _json(std::exchange(other._json, nullptr)) {
  // A moved-from value is still an empty object when used again.
  try {
    // This allocation can throw, and an exception leaving a noexcept function would end the
    // program, hence the catch. The constructor is noexcept so that a growing vector of elements
    // moves them rather than copying their JSON.
    other._json = std::make_unique<Json>(Json::object());
  } catch (...) {
  }
}

ElementProperties& ElementProperties::operator=(const ElementProperties& other) {
  // Assigns into the existing JSON object instead of replacing the pointer, so a reference taken
  // through json() stays valid.
  if (this != &other) *_json = *other._json;
  return *this;
}

// Swapping allocates nothing and therefore cannot throw. Unlike after move construction, the
// source ends up with this object's former values, not with an empty object.
ElementProperties& ElementProperties::operator=(ElementProperties&& other) noexcept {
  if (this != &other) std::swap(_json, other._json);
  return *this;
}

ElementProperties::~ElementProperties() = default;

bool ElementProperties::isEmpty() const { return _json->empty(); }

bool ElementProperties::contains(const QString& key) const { return _json->contains(key.toStdString()); }

QStringList ElementProperties::keys() const {
  QStringList out;
  for (auto it = _json->begin(); it != _json->end(); ++it) out << jsonToQString(it.key());
  return out;
}

std::optional<QString> ElementProperties::string(const QString& key) const {
  const auto it = _json->find(key.toStdString());
  if (it == _json->end() || !it->is_string()) return std::nullopt;
  return jsonToQString(it->get_ref<const std::string&>());
}

bool ElementProperties::isTrue(const QString& key) const {
  const auto it = _json->find(key.toStdString());
  return it != _json->end() && it->is_boolean() && it->get<bool>();
}

void ElementProperties::setString(const QString& key, const QString& value) {
  (*_json)[key.toStdString()] = value.toStdString();
}

void ElementProperties::setBool(const QString& key, bool value) { (*_json)[key.toStdString()] = value; }

void ElementProperties::remove(const QString& key) { _json->erase(key.toStdString()); }

bool ElementProperties::operator==(const ElementProperties& other) const { return *_json == *other._json; }

// ---- CanvasElement ----

CanvasElement::CanvasElement(QString id, ElementType type, QPointF position, QSizeF size, QString content,
                             std::optional<QString> groupId, std::optional<QRgb> color, ElementProperties properties)
    : id(std::move(id)),
      type(type),
      position(position),
      size(size),
      content(std::move(content)),
      groupId(std::move(groupId)),
      color(color),
      properties(std::move(properties)) {}

// The keys from "id" to "content" must be present; "groupId", "color" and "properties" may be
// missing or null. Keys not read here are not kept, so they disappear when the board is next
// written.
CanvasElement CanvasElement::fromJson(const Json& object) {
  if (!object.is_object()) throw TypeError(QStringLiteral("an element must be an object"));
  CanvasElement element;
  element.id = requiredString(object, "id");
  const Json& type = required(object, "type");
  if (!type.is_number_integer()) wrongValue("type", "a whole number");
  // Checked before the cast so that an ElementType never holds an unknown index. The limit 4 is
  // entityLink, the last kind: adding a kind means raising it here too.
  const bool inRange = type.is_number_unsigned() ? type.get<std::uint64_t>() <= 4 : false;
  if (!inRange) throw RangeError(QStringLiteral("\"type\" %1 names no kind of element").arg(QString::fromStdString(type.dump())));
  element.type = ElementType(type.get<std::uint64_t>());
  // Finite positions are not clamped as sizes are, so an element lying outside the scene keeps its
  // coordinates.
  element.position = QPointF(finiteOr(requiredNumber(object, "x"), 0), finiteOr(requiredNumber(object, "y"), 0));
  element.size = QSizeF(sizeFrom(requiredNumber(object, "width"), 200), sizeFrom(requiredNumber(object, "height"), 100));
  element.content = requiredString(object, "content");
  if (const Json* group = optionalValue(object, "groupId")) {
    if (!group->is_string()) wrongValue("groupId", "a string or null");
    element.groupId = jsonToQString(group->get_ref<const std::string&>());
  }
  element.color = colorFrom(object);
  if (const Json* properties = optionalValue(object, "properties")) element.properties = ElementProperties(*properties);
  return element;
}

Json CanvasElement::toJson() const {
  Json object = Json::object();
  object["id"] = id.toStdString();
  object["type"] = int(type);
  // Coordinates and sizes go in as doubles, never as integers, which is what lets serialize()
  // write a position of 80 as 80.0.
  object["x"] = double(position.x());
  object["y"] = double(position.y());
  object["width"] = double(size.width());
  object["height"] = double(size.height());
  object["content"] = textJson(content);
  object["groupId"] = groupId ? textJson(*groupId) : Json(nullptr);
  object["color"] = colorJson(color);
  object["properties"] = properties.json();
  return object;
}

// ---- CanvasConnection ----

CanvasConnection CanvasConnection::fromJson(const Json& object) {
  // The two ends are not looked up among the elements, so a connection naming an unknown id still
  // loads. A missing label becomes the empty string.
  if (!object.is_object()) throw TypeError(QStringLiteral("a connection must be an object"));
  CanvasConnection connection;
  connection.id = requiredString(object, "id");
  connection.fromId = requiredString(object, "fromId");
  connection.toId = requiredString(object, "toId");
  if (const Json* label = optionalValue(object, "label")) {
    if (!label->is_string()) wrongValue("label", "a string");
    connection.label = jsonToQString(label->get_ref<const std::string&>());
  }
  connection.color = colorFrom(object);
  return connection;
}

Json CanvasConnection::toJson() const {
  Json object = Json::object();
  object["id"] = id.toStdString();
  object["fromId"] = fromId.toStdString();
  object["toId"] = toId.toStdString();
  object["label"] = label.toStdString();
  object["color"] = colorJson(color);
  return object;
}

// ---- ResearchBoardContent ----

QString ResearchBoardContent::serialize() const {
  std::string out;
  // Only an estimate to save regrowth: 10 elements and 4 connections reserve 64 + 2000 + 640 =
  // 2704 bytes, and longer text still fits because the string grows.
  out.reserve(64 + elements.size() * 200 + connections.size() * 160);
  out += "{\"elements\":[";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i) out += ',';
    appendJson(out, elements[i].toJson(), JsonReals::formatDouble);
  }
  out += "],\"connections\":[";
  for (std::size_t i = 0; i < connections.size(); ++i) {
    if (i) out += ',';
    appendJson(out, connections[i].toJson(), JsonReals::formatDouble);
  }
  out += "]}";
  return QString::fromStdString(out);
}

namespace {

// The first unreadable item abandons the whole list. Its error is thrown again as a FormatError
// with a position counted from 1, so a fault at index 2 is reported as element 3.
template <class T>
std::vector<T> readList(const Json& document, const char* key, const char* itemName) {
  const auto it = document.find(key);
  if (it == document.end() || !it->is_array()) {
    throw FormatError(QStringLiteral("The board's text has no list of %1").arg(keyText(key)));
  }
  std::vector<T> items;
  items.reserve(it->size());
  for (std::size_t i = 0; i < it->size(); ++i) {
    try {
      items.push_back(T::fromJson((*it)[i]));
    } catch (const Error& e) {
      throw FormatError(QStringLiteral("The board's %1 %2 cannot be read: %3")
                            .arg(keyText(itemName))
                            .arg(i + 1)
                            .arg(e.message()));
    }
  }
  return items;
}

}  // namespace

ResearchBoardContent ResearchBoardContent::deserialize(const QString& text) {
  // Empty text is not valid JSON, so it has to be handled before the parser sees it.
  if (text.isEmpty()) return empty();
  // Boards come from the server as text some other writer may have produced: a number too large for
  // a double reads as an infinity, which the element reader repairs (a position becomes 0, a size its
  // default). Everything else follows the JSON grammar strictly.
  const Json document = parseJson(text.toUtf8(), JsonOutOfRange::infinity, QStringLiteral("The board's text"));
  // Tested before the lists are looked up, so that a top-level array or number gets this message
  // rather than one about a missing list.
  if (!document.is_object()) throw FormatError(QStringLiteral("The board's text is not a board"));
  ResearchBoardContent content;
  content.elements = readList<CanvasElement>(document, "elements", "element");
  content.connections = readList<CanvasConnection>(document, "connections", "connection");
  return content;
}

// A linear search that returns the first match if ids repeat. The pointer leads into the vector,
// so adding or removing elements can leave it dangling.
CanvasElement* ResearchBoardContent::find(const QString& id) {
  const auto it = std::find_if(elements.begin(), elements.end(), [&](const CanvasElement& e) { return e.id == id; });
  return it == elements.end() ? nullptr : &*it;
}

const CanvasElement* ResearchBoardContent::find(const QString& id) const {
  // Casting const away is sound because the other overload only reads, and its result leaves here
  // as a pointer to const again.
  return const_cast<ResearchBoardContent*>(this)->find(id);
}

QString newBoardId() { return Uuid::mint().toString(); }

QRgb boardColorValue(const QColor& color) {
  // Rounds to the nearest step, halves upward: a channel of 0.5 gives 127.5 and is stored as 128.
  const auto channel = [](float fraction) { return int(std::lround(double(fraction) * 255)); };
  return qRgba(channel(color.redF()), channel(color.greenF()), channel(color.blueF()), channel(color.alphaF()));
}

}  // namespace qv
