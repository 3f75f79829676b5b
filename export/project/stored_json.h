#pragma once

// Tolerant reading of the stored JSON of planning documents, shared by the archive's readers.

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

namespace qv::project_export {

// The object a stored document holds, or none for absent, blank, non-JSON or non-object text.
std::optional<Json> storedObject(const std::optional<QString>& text);
// The list under `key`, or none when it is missing or not a list.
const Json* storedList(const Json& object, const char* key);
// The value under `key` as text: a string as it is, a whole number as digits ("5"), another number
// in its shortest form, true/false, a list or object as compact JSON; empty when missing or null.
QString textField(const Json& object, const char* key);

}  // namespace qv::project_export
