#pragma once

// What the project tree runs for seasons and episodes: their moves and deletions through the
// screenplay store. The start-up calls it once (studio/app's registerStudioFeatures).

namespace qv {

void registerScreenplayTreeSteps();

}  // namespace qv
