#pragma once

// What the palette and the project tree run for research boards: New Research Board (the
// naming dialog, which creates the board), and the tree's rename, delete and filing of a board. The start-up calls it once (studio/app's registerStudioFeatures).

namespace qv {

void registerResearchBoardCommands();

}  // namespace qv
