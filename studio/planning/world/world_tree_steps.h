#pragma once

// What the project tree runs for world building: the new-node and new-folder dialogs, the world
// store's create and delete (a delete the server refuses is a failure), the folder's rename dialog
// and the template manager. The start-up calls it once (studio/app's registerStudioFeatures).

namespace qv {

void registerWorldTreeSteps();

}  // namespace qv
