#pragma once

// Decoding of class-name envelopes, sign-in module records included, and re-raising of the records
// that the server sends as failures.

#include "platform/json/json_fwd.h"

#include <any>
#include <exception>

namespace qv {

// {"className", "data"} to its value: names with a sign-in module's prefix are decoded by that module,
// every other name by the record registry. Fails with FormatError
// "No deserialization found for type named <name>" for a name nobody knows.
std::any decodeEnvelope(const Json& envelope);

// The failure to raise for a decoded value that is an exception record; null for any other value.
std::exception_ptr serverExceptionFor(const std::any& value);

}  // namespace qv
