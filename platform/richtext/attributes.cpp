/*
 * Keeps run formatting and embedded objects as shared, immutable JSON, and works out how
 * formatting changes combine, differ, undo and pass one another. Each newly built map goes through
 * share(), which turns an empty object into a null pointer, so emptiness is a pointer test. The
 * operations edit a private Json copy and then share it, so other holders of the old map see no
 * change. Equality goes through strictJsonEqual for both Attributes and Embed.
 */
#include "platform/richtext/attributes.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"

namespace qv {

namespace {

// A static, because json() returns a reference that must outlive the call even when there is no
// map.
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

std::shared_ptr<const Json> share(Json object) {
  if (object.empty()) return nullptr;
  return std::make_shared<const Json>(std::move(object));
}

}  // namespace

// Recurses so that nested numbers get the same type check as top-level ones. Members are looked up
// by key, so {"a":1,"b":2} equals {"b":2,"a":1}; with equal sizes, finding each key of a in b is
// enough.
bool strictJsonEqual(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !strictJsonEqual(it.value(), *other)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!strictJsonEqual(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

Attributes::Attributes(const Json& object) {
  if (object.is_null()) return;
  if (!object.is_object()) throw TypeError(QStringLiteral("Attributes must be a JSON object"));
  m_object = share(object);
}

bool Attributes::isEmpty() const { return !m_object; }

int Attributes::size() const { return m_object ? int(m_object->size()) : 0; }

bool Attributes::contains(std::string_view key) const { return find(key) != nullptr; }

// The pointer leads into the shared map, so it stays valid only while some Attributes still holds
// that map.
const Json* Attributes::find(std::string_view key) const {
  if (!m_object) return nullptr;
  auto it = m_object->find(std::string(key));
  return it == m_object->end() ? nullptr : &*it;
}

const Json& Attributes::json() const { return m_object ? *m_object : emptyObject(); }

std::vector<std::string> Attributes::keys() const {
  std::vector<std::string> result;
  if (m_object)
    for (auto it = m_object->begin(); it != m_object->end(); ++it) result.push_back(it.key());
  return result;
}

// A null value is stored, not treated as a removal; use without() to drop a key.
Attributes Attributes::with(std::string_view key, const Json& value) const {
  Json object = json();
  object[std::string(key)] = value;
  return Attributes(share(std::move(object)));
}

Attributes Attributes::without(std::string_view key) const {
  if (!contains(key)) return *this;
  Json object = json();
  object.erase(std::string(key));
  return Attributes(share(std::move(object)));
}

bool operator==(const Attributes& a, const Attributes& b) {
  if (a.m_object == b.m_object) return true;
  // A map is never stored empty, so a null pointer on one side only means the two differ.
  if (!a.m_object || !b.m_object) return false;
  return strictJsonEqual(*a.m_object, *b.m_object);
}

Attributes Attributes::compose(const Attributes& a, const Attributes& b, bool keepNull) {
  if (b.isEmpty()) return a;
  // Without keepNull, b cannot be returned as it is, even over nothing, because its nulls must
  // still be dropped.
  if (a.isEmpty() && keepNull) return b;
  // Keys already on the run keep their place so an untouched run writes back in the same order.
  Json result = a.json();
  for (auto it = b.m_object->begin(); it != b.m_object->end(); ++it) {
    if (it.value().is_null() && !keepNull)
      result.erase(it.key());
    else
      result[it.key()] = it.value();
  }
  return Attributes(share(std::move(result)));
}

Attributes Attributes::diff(const Attributes& a, const Attributes& b) {
  Json result = Json::object();
  for (const auto& key : a.keys()) {
    const Json* other = b.find(key);
    if (!other)
      result[key] = nullptr;
    else if (!strictJsonEqual(*a.find(key), *other))
      result[key] = *other;
  }
  for (const auto& key : b.keys())
    if (!a.contains(key)) result[key] = *b.find(key);
  return Attributes(share(std::move(result)));
}

// For example, attr {"bold":null,"italic":true} over base {"bold":true} gives
// {"bold":true,"italic":null}: bold comes back and italic is removed.
Attributes Attributes::invert(const Attributes& attr, const Attributes& base) {
  Json result = Json::object();
  for (const auto& key : base.keys()) {
    const Json* changed = attr.find(key);
    if (changed && !strictJsonEqual(*changed, *base.find(key))) result[key] = *base.find(key);
  }
  for (const auto& key : attr.keys())
    if (!base.contains(key)) result[key] = nullptr;
  return Attributes(share(std::move(result)));
}

// Without priority b is returned whole, so its values override those of a when it is applied
// later.
Attributes Attributes::transform(const Attributes& a, const Attributes& b, bool priority) {
  if (a.isEmpty() || !priority) return b;
  if (b.isEmpty()) return b;
  Json result = Json::object();
  for (const auto& key : b.keys())
    if (!a.contains(key)) result[key] = *b.find(key);
  return Attributes(share(std::move(result)));
}

Embed::Embed(const Json& object) {
  // kind() reads the first key, so an empty object must be refused here.
  if (!object.is_object() || object.empty())
    throw TypeError(QStringLiteral("An embed must be a non-empty JSON object"));
  m_object = std::make_shared<const Json>(object);
}

std::string Embed::kind() const { return m_object ? m_object->begin().key() : std::string(); }

const Json& Embed::json() const { return m_object ? *m_object : emptyObject(); }

bool operator==(const Embed& a, const Embed& b) {
  if (a.m_object == b.m_object) return true;
  if (!a.m_object || !b.m_object) return false;
  return strictJsonEqual(*a.m_object, *b.m_object);
}

}  // namespace qv
