#pragma once

// What the palette runs for world building: its world-node commands open the new-node dialog
// with the command's type chosen, then store the node at the top of the project's world, opening in
// its tab (a folder opens none). The start-up calls it once (studio/app's registerStudioFeatures).

namespace qv {

void registerWorldCommands();

}  // namespace qv
