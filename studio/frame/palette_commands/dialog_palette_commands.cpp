/*
 * Binds ten "new item" command keys to the dialogs that create those items, so that running a
 * palette command opens its dialog with the anchor and ref of the context it was run with.
 */
#include "studio/frame/palette_commands/dialog_palette_commands.h"

#include "client/protocol/definitions/project.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/components/dialogs/entity/project_dialogs.h"
#include "studio/components/dialogs/entity/screenplay_dialogs.h"
#include "studio/components/dialogs/entity/visual_book_dialogs.h"
#include "studio/components/dialogs/new_task_dialog.h"
#include "studio/frame/palette_commands/palette_command_registry.h"

namespace qv {

void registerEntityPaletteCommands() {
  using C = PaletteCommandContext;
  // The key must match the command's runKey, or its key when runKey is empty, or the palette will
  // not find this run. The lambdas capture nothing, so everything a dialog gets comes from the
  // context of that one run.
  registerPaletteCommandRun("newProject", [](C c) { return droppingAnswer(NewProjectDialog::show(c.anchor, c.ref)); });
  registerPaletteCommandRun("newTask", [](C c) { return droppingAnswer(NewTaskDialog::show(c.anchor, c.ref)); });
  // The project is dereferenced here, so it must be set before this runs; the command's
  // PaletteNeeds is what holds it back when no project is open.
  registerPaletteCommandRun("newBook", [](C c) { return droppingAnswer(NewBookDialog::show(c.anchor, c.ref, *c.project)); });
  registerPaletteCommandRun("newDraft", [](C c) { return droppingAnswer(NewDraftDialog::show(c.anchor, c.ref, c.target)); });
  registerPaletteCommandRun("newChapter",
                            [](C c) { return droppingAnswer(NewChapterDialog::show(c.anchor, c.ref, c.target)); });
  registerPaletteCommandRun("newPart", [](C c) { return droppingAnswer(NewPartDialog::show(c.anchor, c.ref, c.target)); });
  registerPaletteCommandRun("newScene", [](C c) { return droppingAnswer(NewSceneDialog::show(c.anchor, c.ref, c.target)); });
  registerPaletteCommandRun("newScreenplay",
                            [](C c) { return droppingAnswer(NewScreenplayDialog::show(c.anchor, c.ref, c.target)); });
  // Picture and comic books are only created here; the tree opens them.
  registerPaletteCommandRun("newPictureBook",
                            [](C c) { return droppingAnswer(NewPictureBookDialog::show(c.anchor, c.ref, c.target)); });
  registerPaletteCommandRun("newComicBook",
                            [](C c) { return droppingAnswer(NewComicBookDialog::show(c.anchor, c.ref, c.target)); });
}

}  // namespace qv
