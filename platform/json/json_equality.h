#pragma once

// Structural equality of JSON values for values that keep maps of outside keys (a script element's
// metadata, a comic element's style): Json's own == compares objects in insertion order, while these
// treat every object as an unordered map at every depth and compare numbers by value (2 equals 2.0).

#include "platform/json/json_fwd.h"

#include <cstddef>

namespace qv {

bool jsonEqualsIgnoringKeyOrder(const Json& a, const Json& b);
// A hash consistent with jsonEqualsIgnoringKeyOrder.
std::size_t jsonHashIgnoringKeyOrder(const Json& value);

}  // namespace qv
