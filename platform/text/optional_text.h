#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

namespace qv {

// A loosely typed value read as an optional text: a string as it is, any other value (number,
// boolean, list, object) as its compact JSON text; then trimmed of white space (isTrimmedSpace).
// None for a null value and for a text with nothing left after trimming. Never throws.
std::optional<QString> optionalText(const Json& value);

// The same for a text: trimmed, none when nothing is left.
std::optional<QString> optionalText(const std::optional<QString>& text);

}  // namespace qv
