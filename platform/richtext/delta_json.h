#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

namespace qv {

class Delta;

// Any Delta as JSON ops: {"insert"}, {"retain"}, {"delete"}, each with "attributes" when not empty.
Json deltaToJson(const Delta& delta);
// Strict reading of JSON ops; throws FormatError on anything that is not a well-formed op.
Delta deltaFromJson(const Json& ops);

// The stored form of a document: a compact JSON array of inserts ("insert" first, "attributes" only
// when not empty) whose text ends with "\n"; a missing final "\n" is added.
QString writeQuillDocument(const Delta& document);

// Reads a stored document and never fails: an empty or blank text is an empty document, an array
// of inserts is repaired to end with "\n", and anything else falls back to its plain text.
Delta parseQuillDocument(const QString& content);

}  // namespace qv
