#pragma once

#include "platform/json/json_fwd.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The attribute map of a Delta run: an ordered JSON object whose values travel untouched, unknown keys
// included. Immutable and shared, so copying runs around in compose and transform costs a pointer.
// In a change, a null value removes the key.
class Attributes {
 public:
  Attributes() = default;
  // Throws TypeError unless `object` is a JSON object or null (no attributes).
  explicit Attributes(const Json& object);

  bool isEmpty() const;
  int size() const;
  bool contains(std::string_view key) const;
  // nullptr when the key is absent.
  const Json* find(std::string_view key) const;
  // The map as JSON; an empty object when there are no attributes.
  const Json& json() const;
  std::vector<std::string> keys() const;

  Attributes with(std::string_view key, const Json& value) const;
  Attributes without(std::string_view key) const;
  // Keeps only the keys for which `keep` is true.
  template <class Pred>
  Attributes filtered(Pred keep) const {
    Attributes result = *this;
    for (const auto& key : keys())
      if (!keep(key)) result = result.without(key);
    return result;
  }

  // Same keys with the same values, in any order; 3 and 3.0 differ so values round-trip exactly.
  friend bool operator==(const Attributes& a, const Attributes& b);

  // `b` applied over `a`; nulls of `b` are dropped unless keepNull (composing two changes).
  static Attributes compose(const Attributes& a, const Attributes& b, bool keepNull);
  // What turns `a` into `b`: changed keys with their new value, removed keys with null.
  static Attributes diff(const Attributes& a, const Attributes& b);
  // Undoes `attr` applied over `base`.
  static Attributes invert(const Attributes& attr, const Attributes& base);
  // `b` made to apply after `a`; with priority, keys set by `a` win.
  static Attributes transform(const Attributes& a, const Attributes& b, bool priority);

 private:
  explicit Attributes(std::shared_ptr<const Json> object) : m_object(std::move(object)) {}
  std::shared_ptr<const Json> m_object;  // null or a non-empty object
};

// Equality of JSON values that tells numbers of different kinds apart (3 vs 3.0).
bool strictJsonEqual(const Json& a, const Json& b);

// An embedded object of a document: a JSON object whose single key names the embed kind. It takes
// one position in the text and stands as U+FFFC in plain text.
class Embed {
 public:
  Embed() = default;
  // Throws TypeError unless `object` is a non-empty JSON object.
  explicit Embed(const Json& object);
  bool isNull() const { return !m_object; }
  // The first key, which names the embed kind ("image", "divider", ...).
  std::string kind() const;
  const Json& json() const;
  friend bool operator==(const Embed& a, const Embed& b);

 private:
  std::shared_ptr<const Json> m_object;
};

}  // namespace qv
