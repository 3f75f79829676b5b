#pragma once

// The palette's commands the entity dialogs answer: a new project, book, draft, chapter, part, scene,
// screenplay, task, picture book or comic book. Each dialog creates its item and reports its own
// errors. The start-up calls it once (studio/app's registerStudioFeatures).

namespace qv {

void registerEntityPaletteCommands();

}  // namespace qv
