#pragma once

// The lenient readers shared by the comic layout values: numbers never fail (a missing, non-numeric or
// non-finite number takes a fixed fallback), while a text or flag of the wrong JSON kind fails the
// read with a TypeError, and a stored JSON text that is not an object fails with a FormatError.

#include "platform/json/json_fwd.h"

#include <QString>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace qv {

// An immutable JSON object (a lettering style, the payload or style keys a reader does not own).
// Copies share one object, so copying a page's values copies no maps. Equality ignores key order at
// every depth and compares numbers by value; the hash agrees with it.
class JsonObjectValue {
 public:
  JsonObjectValue() = default;  // the empty object
  // Anything but an object gives the empty object.
  explicit JsonObjectValue(const Json& object);

  const Json& json() const;
  bool empty() const { return m_object == nullptr; }
  std::size_t hash() const;

  friend bool operator==(const JsonObjectValue& a, const JsonObjectValue& b);

 private:
  std::shared_ptr<const Json> m_object;  // null when empty
};

namespace comic_layout {

// The value when it is finite, else the fallback (NaN and both infinities give the fallback).
double _finite(double value, double fallback);
// A JSON number as a real, else the fallback; a non-finite result gives the fallback too.
double _number(const Json& value, double fallback = 0);
// _number of the key's value; the fallback when `object` is not an object or lacks the key.
double _numberAt(const Json& object, std::string_view key, double fallback = 0);
// Decodes `text`: not JSON at all throws the decoder's FormatError; JSON that is not an object throws
// FormatError("<label> must be a JSON object.").
Json _jsonObject(const QString& text, const QString& label);
// A copy of the value when it is an object, else an empty object.
Json _map(const Json& value);
// The key's value when `value` is an object holding it, else none.
const Json* _mapValue(const Json& value, std::string_view key);
// A copy of the object without the given keys, order kept.
Json _without(const Json& map, std::span<const std::string_view> keys);
Json _without(const Json& map, std::initializer_list<std::string_view> keys);
// Structural equality: objects as unordered maps, lists position by position, numbers by value.
bool _deepEquals(const Json& a, const Json& b);

// A text key of a stored object: missing or null gives the fallback; a value of another JSON kind
// throws TypeError naming the key.
QString _text(const Json& object, std::string_view key, const QString& fallback);
// As _text, with none for a missing or null key.
std::optional<QString> _optionalText(const Json& object, std::string_view key);
// A flag key: missing or null gives the fallback; another kind throws TypeError.
bool _flag(const Json& object, std::string_view key, bool fallback);

// A hash of a real consistent with numeric equality (0.0 and -0.0 hash alike).
std::size_t _hashReal(double value);
// Mixes `value` into `seed`.
inline void _hashMix(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace comic_layout
}  // namespace qv
