/*
 * Compares and hashes JSON values by walking both recursively, so that the order of an object's
 * keys has no effect at any depth while the order of array items still counts. The two functions
 * must change together, since values that compare equal have to hash equal.
 */
#include "platform/json/json_equality.h"

#include "platform/json/json.h"

#include <functional>
#include <string>

namespace qv {

bool jsonEqualsIgnoringKeyOrder(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
    // Keys are unique within an object, so with equal sizes, finding each key of a in b also
    // proves that b has no extra ones.
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      const auto found = b.find(it.key());
      if (found == b.end() || !jsonEqualsIgnoringKeyOrder(it.value(), *found)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!jsonEqualsIgnoringKeyOrder(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

std::size_t jsonHashIgnoringKeyOrder(const Json& value) {
  if (value.is_object()) {
    // A sum does not depend on the order of the entries.
    std::size_t sum = 0x9e3779b9;
    for (auto it = value.begin(); it != value.end(); ++it) {
      sum += std::hash<std::string>{}(it.key()) * 31 + jsonHashIgnoringKeyOrder(it.value());
    }
    return sum;
  }
  if (value.is_array()) {
    // Multiplying before each addition makes an item's position count.
    std::size_t h = 17;
    for (const Json& item : value) h = h * 31 + jsonHashIgnoringKeyOrder(item);
    return h;
  }
  // 3 and 3.0 are equal JSON numbers, so numbers hash by their double value.
  if (value.is_number()) return std::hash<double>{}(value.get<double>());
  return std::hash<Json>{}(value);
}

}  // namespace qv
