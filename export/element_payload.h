#pragma once

// The payload of a comic-book or picture-book page element (an image's asset, crop and note; a text's
// rich text, style, colour and alignment) is stored as JSON text. Exporters read it through here.

#include "platform/json/json_fwd.h"

#include <QString>

namespace qv {

// A new JSON object with the payload's entries in their stored order, nested values as decoded, and
// without the "sourceRef" provenance record, which must never reach an exported file. Text that is not
// JSON (empty text too) or JSON other than an object gives an empty object; other failures are thrown.
Json decodeElementPayload(const QString& payload);

}  // namespace qv
