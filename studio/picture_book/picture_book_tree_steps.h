#pragma once

// What the project tree runs for picture books: New Picture Book (its dialog), and a page added to
// or removed from the latest saved layout. The start-up calls it once (studio/app's
// registerStudioFeatures).

namespace qv {

void registerPictureBookTreeSteps();

}  // namespace qv
