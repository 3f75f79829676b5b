#pragma once

// What the cover JSON readers share: the errors they raise, naming the field and carrying the offending
// value as compact JSON text, and strict lookups of enumeration members.

#include "client/protocol/record.h"
#include "platform/core/errors.h"
#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

namespace qv {

// A value as compact JSON text for an error: "\"glossy\"", "2.5", "null".
QString coverValueText(const Json& value);
// A value's text form: a string as it stands, anything else as its compact JSON text (42 gives "42").
QString coverValueString(const Json& value);
// A text as a JSON string, none as null.
Json coverTextOrNull(const std::optional<QString>& text);
// The number at `key` of `object` as a real; `fallback` when the key is missing or holds another kind
// (a number written as text too), or when `object` is not an object.
double coverNumberOr(const Json& object, const char* key, double fallback);
// An ArgumentError naming `field`, carrying `value`, with `message` when one is given.
ArgumentError coverJsonError(const char* field, const Json& value, const char* message = nullptr);

// The member whose name equals `name` exactly (case counts); none for any other text.
template <RecordEnum E>
std::optional<E> coverEnumFromName(const QString& name) {
  for (E value : enumValues<E>()) {
    if (QLatin1StringView(enumName(value).data(), qsizetype(enumName(value).size())) == name) return value;
  }
  return std::nullopt;
}

}  // namespace qv
