/*
 * Hooks notes into the command palette and the project tree at start-up: it fills two registries
 * with small lambdas that forward to the note dialogs and NoteActions, and keeps no state of its
 * own.
 */
#include "studio/planning/notes/note_commands.h"

#include "client/protocol/definitions/note.h"
#include "studio/components/dialogs/planning_name_dialogs.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/frame/workspace_tabs/planning_kind_registry.h"
#include "studio/providers/note_provider.h"

namespace qv {

void registerNoteCommands() {
  registerPaletteCommandRun("newNote", [](PaletteCommandContext c) {
    // The dialog's answer is dropped because the dialog itself creates the note, which leaves
    // nothing to do with the result here.
    return droppingAnswer(NewNoteDialog::show(c.anchor, c.ref, c.target));
  });
  ListedPlanningKind<Note, std::decay_t<decltype(notesProvider)>> listed;
  listed.family = &notesProvider;
  listed.ask = [](QWidget* anchor, state::SharedRef ref, Uuid projectId) { return NewNoteDialog::show(anchor, ref, projectId); };
  listed.rename = [](QWidget* anchor, state::SharedRef ref, Note item) { return RenameNoteDialog::show(anchor, ref, std::move(item)); };
  listed.remove = [](state::SharedRef ref, Note item) { return NoteActions::deleteNote(ref, std::move(item)); };
  listed.update = [](state::SharedRef ref, Note item) { return NoteActions::updateNote(ref, std::move(item)); };
  registerPlanningKind(TreePlanningKind::note, listedPlanningKindSteps(std::move(listed)));
}

}  // namespace qv
