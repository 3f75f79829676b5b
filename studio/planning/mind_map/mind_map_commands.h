#pragma once

// What the palette and the project tree run for mind maps: New Mind Map (the naming dialog,
// which creates the map), and the tree's rename, delete and filing of a map. The start-up calls it once (studio/app's registerStudioFeatures).

namespace qv {

void registerMindMapCommands();

}  // namespace qv
