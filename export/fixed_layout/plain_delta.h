#pragma once

// The plain text of a text block stored as a Quill Delta (a JSON list of operations), as the
// fixed-layout exporters and the comic canvas show it.

#include <QString>

namespace qv {

// The text inserts of the list's object entries joined in order with nothing between them, with the
// white space at the very end removed (leading white space stays); embeds and other entries add
// nothing. Text that is not JSON, or JSON other than a list, is returned unchanged, so a block that
// holds plain text keeps it. Pass "[]" for a block without content.
QString plainDelta(const QString& text);

}  // namespace qv
