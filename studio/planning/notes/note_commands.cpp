#include "studio/planning/notes/note_commands.h"

#include "client/protocol/definitions/note.h"
#include "studio/components/dialogs/planning_name_dialogs.h"
#include "studio/components/palette_commands/palette_command_registry.h"
#include "studio/components/workspace_tabs/planning_kind_registry.h"
#include "studio/providers/note_provider.h"

namespace qv {

namespace note_commands {
namespace {

QCoro::Task<std::optional<TreeCreatedItem>> create(QPointer<QWidget> anchor, state::SharedRef ref, Uuid projectId) {
  auto asking = NewNoteDialog::show(anchor, ref, projectId);
  const std::optional<Note> created = co_await std::move(asking);
  if (!created) co_return std::nullopt;
  co_return TreeCreatedItem{created->id, created->name};
}

QCoro::Task<void> rename(QPointer<QWidget> anchor, state::SharedRef ref, Uuid id, Uuid projectId) {
  auto finding = findPlanningItem<Note>(ref, notesProvider, id, projectId);
  const std::optional<Note> note = co_await std::move(finding);
  if (!note || !anchor) co_return;
  co_await RenameNoteDialog::show(anchor, ref, *note);
}

QCoro::Task<void> remove(state::SharedRef ref, Uuid id, Uuid projectId) {
  auto finding = findPlanningItem<Note>(ref, notesProvider, id, projectId);
  const std::optional<Note> note = co_await std::move(finding);
  if (note) co_await NoteActions::deleteNote(ref, *note);
}

QCoro::Task<void> moveToFolder(state::SharedRef ref, Uuid id, Uuid projectId, std::optional<Uuid> folderId) {
  return movePlanningItem<Note>(ref, notesProvider, id, projectId, folderId,
                                [](state::SharedRef r, Note n) { return NoteActions::updateNote(r, std::move(n)); });
}

}  // namespace
}  // namespace note_commands

void registerNoteCommands() {
  registerPaletteCommandRun("newNote", [](PaletteCommandContext c) {
    return droppingAnswer(NewNoteDialog::show(c.anchor, c.ref, c.target));
  });
  using namespace note_commands;
  registerPlanningKind(TreePlanningKind::note, {create, rename, remove, moveToFolder});
}

}  // namespace qv
