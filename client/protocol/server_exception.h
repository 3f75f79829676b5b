#pragma once

// Turns the value of a class-name envelope that a failed call or an ended stream carried into the
// failure its caller receives.

#include <any>
#include <exception>

namespace qv {

// RecordException<R> for an exception record (of the registry or of a sign-in module); null for any
// other value, which leaves the caller to its own failure.
std::exception_ptr serverExceptionFor(const std::any& value);

}  // namespace qv
