#pragma once

// What the project tree runs for its planning folders: the naming dialogs and the folder store. The
// start-up calls it once (studio/app's registerStudioFeatures).

namespace qv {

void registerPlanningFolderTreeSteps();

}  // namespace qv
