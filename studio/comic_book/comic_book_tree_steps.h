#pragma once

// What the project tree runs for comic books: New Comic Book (its dialog). The start-up calls it
// once (studio/app's registerStudioFeatures).

namespace qv {

void registerComicBookTreeSteps();

}  // namespace qv
