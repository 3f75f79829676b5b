#pragma once

// What the project tree runs for a book's Preview: the draft typeset as it would print, on a page of
// its own. The start-up calls it once (studio/app's registerStudioFeatures).

namespace qv {

void registerBookPreviewTreeStep();

}  // namespace qv
