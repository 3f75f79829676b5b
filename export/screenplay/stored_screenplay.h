#pragma once

// Between a stored screenplay record and the script form the codecs, the editor and the server's
// exports work on.

#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "export/screenplay/script_document.h"

#include <functional>
#include <optional>

namespace qv {

// The script of a stored document: "stage" exactly is a stage play; blocks in list order (not re-sorted
// by their order numbers), each element's id the block's id. Throws ArgumentError for a block whose
// element type is no known type.
ScriptDocument scriptFromScreenplayDocument(const ScreenplayDocument& document);

// Whether the script holds any text to export: at least one element that is not blank.
bool scriptHasText(const ScriptDocument& script);

// The stored document with the script as the editor holds it now: what an export writes, so that
// changes not yet loaded back from the server are part of it. Elements keep their stored ids where
// they have one (`storedIdOf`); the others get fresh ones.
ScreenplayDocument screenplayDocumentWithScript(ScreenplayDocument document, const ScriptDocument& script,
                                                const std::function<std::optional<Uuid>(const QString&)>& storedIdOf,
                                                Timestamp now);

}  // namespace qv
