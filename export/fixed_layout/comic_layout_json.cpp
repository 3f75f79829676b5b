/*
 * Holds immutable JSON objects behind a shared pointer and reads typed values from JSON by key.
 * The keyed readers all look up through _mapValue, which answers nullptr both for a missing key
 * and for a container that is no object, so they accept any JSON value. Numbers then pass through
 * _number and _finite, while _text and _flag treat null as missing and report other kinds through
 * wrongKind.
 */
#include "export/fixed_layout/comic_layout_json.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/json/json_equality.h"

#include <cmath>
#include <functional>

namespace qv {

namespace {

// A static object, so that json() can return a reference that outlives the call.
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

// Null would come out as "an object"; callers must handle it before asking, as _text and _flag do.
QString kindName(const Json& value) {
  if (value.is_number()) return QStringLiteral("a number");
  if (value.is_boolean()) return QStringLiteral("true or false");
  if (value.is_string()) return QStringLiteral("text");
  if (value.is_array()) return QStringLiteral("a list");
  return QStringLiteral("an object");
}

// For {"text": 5} the message reads: "text" must be text, not a number.
[[noreturn]] void wrongKind(std::string_view key, const Json& value, const QString& wanted) {
  throw TypeError(QStringLiteral("\"%1\" must be %2, not %3.")
                      .arg(QString::fromUtf8(key.data(), qsizetype(key.size())), wanted, kindName(value)));
}

}  // namespace

JsonObjectValue::JsonObjectValue(const Json& object) {
  // An empty object is stored as null too, which lets empty() be a plain pointer test.
  if (object.is_object() && !object.empty()) m_object = std::make_shared<const Json>(object);
}

// The reference is good only while this value or a copy sharing its object lives.
const Json& JsonObjectValue::json() const { return m_object ? *m_object : emptyObject(); }

std::size_t JsonObjectValue::hash() const { return jsonHashIgnoringKeyOrder(json()); }

bool operator==(const JsonObjectValue& a, const JsonObjectValue& b) {
  // Settles copies and two empty values without walking the JSON.
  if (a.m_object == b.m_object) return true;
  return jsonEqualsIgnoringKeyOrder(a.json(), b.json());
}

namespace comic_layout {

double _finite(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

double _number(const Json& value, double fallback) {
  // Nothing is converted: the text "0.5" gives the fallback.
  if (!value.is_number()) return fallback;
  return _finite(value.get<double>(), fallback);
}

double _numberAt(const Json& object, std::string_view key, double fallback) {
  const Json* value = _mapValue(object, key);
  return value == nullptr ? fallback : _number(*value, fallback);
}

Json _jsonObject(const QString& text, const QString& label) {
  Json decoded = parseJson(text.toUtf8());
  if (!decoded.is_object()) throw FormatError(label + QStringLiteral(" must be a JSON object."), text);
  return decoded;
}

Json _map(const Json& value) { return value.is_object() ? value : Json::object(); }

// The pointer leads into `value` itself, so it must not outlive it.
const Json* _mapValue(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

Json _without(const Json& map, std::initializer_list<std::string_view> keys) {
  return _without(map, std::span<const std::string_view>(keys.begin(), keys.size()));
}

// Builds a new object in the order of the source; anything but an object gives an empty one.
Json _without(const Json& map, std::span<const std::string_view> keys) {
  Json out = Json::object();
  if (!map.is_object()) return out;
  for (auto it = map.begin(); it != map.end(); ++it) {
    bool dropped = false;
    for (std::string_view key : keys) dropped = dropped || it.key() == key;
    if (!dropped) out[it.key()] = it.value();
  }
  return out;
}

bool _deepEquals(const Json& a, const Json& b) { return jsonEqualsIgnoringKeyOrder(a, b); }

QString _text(const Json& object, std::string_view key, const QString& fallback) {
  const Json* value = _mapValue(object, key);
  if (value == nullptr || value->is_null()) return fallback;
  if (!value->is_string()) wrongKind(key, *value, QStringLiteral("text"));
  return jsonToQString(value->get_ref<const std::string&>());
}

std::optional<QString> _optionalText(const Json& object, std::string_view key) {
  const Json* value = _mapValue(object, key);
  // Tested here so that a stored empty text stays distinct from a missing one; the fallback passed
  // below is never used.
  if (value == nullptr || value->is_null()) return std::nullopt;
  return _text(object, key, {});
}

bool _flag(const Json& object, std::string_view key, bool fallback) {
  const Json* value = _mapValue(object, key);
  if (value == nullptr || value->is_null()) return fallback;
  // A stored 0 or "true" throws and is not taken as a flag.
  if (!value->is_boolean()) wrongKind(key, *value, QStringLiteral("true or false"));
  return value->get<bool>();
}

// -0.0 == 0 holds, so both zeros are hashed as 0.0.
std::size_t _hashReal(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }

}  // namespace comic_layout
}  // namespace qv
