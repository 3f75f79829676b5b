#pragma once

// What the project tree runs for a book's Formatting Theme: the book's format dialog. The start-up
// calls it once (studio/app's registerStudioFeatures).

namespace qv {

void registerBookFormatTreeStep();

}  // namespace qv
