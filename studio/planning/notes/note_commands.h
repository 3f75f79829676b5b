#pragma once

// What the palette and the project tree run for planning notes: New Note (the naming dialog,
// which creates the note), and the tree's rename, delete and filing of a note. The start-up calls it once (studio/app's registerStudioFeatures).

namespace qv {

void registerNoteCommands();

}  // namespace qv
