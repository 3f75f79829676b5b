#pragma once

// The palette's dialogs as the studio serves them: the entity dialogs answer newProject,
// newScreenplay, newBook, newDraft, newChapter, newPart, newScene, newTask and newNote, the New Plot
// dialog newPlot, and the mind-map, research-board, timeline and world-building dialogs their own
// commands. The other commands keep the palette's "not available yet" defaults until their areas
// answer them here.

#include "platform/state/container.h"
#include "studio/screens/palette/palette_dialogs.h"

namespace qv {

state::Override studioPaletteDialogsOverride();

}  // namespace qv
