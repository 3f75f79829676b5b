/*
 * Builds the four dialogs that name notes and folders, and the coroutines behind those that write.
 * A static show() allocates the dialog, waits on showEntityDialog and turns the untyped answer
 * into the caller's type. In between, onSubmit() reads the trimmed name and either closes at once
 * or hands a coroutine to runWrite with the prefix for its error text. The coroutines take the Ref
 * and the record by value, so their frames own what they use while suspended. A new note travels
 * back through a shared slot, because the QVariant answer carries only true.
 */
#include "studio/components/dialogs/planning_name_dialogs.h"

#include "platform/async/clock.h"
#include "platform/state/ref.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/note_provider.h"
#include "studio/providers/planning_folder_provider.h"

#include <QLineEdit>

namespace qv {

namespace planning_name_dialogs {
namespace {

// Fills `out` before answering true, so show() finds the note there whenever it sees that answer.
// The slot is shared, so writing to it stays valid even if the dialog that made it is gone.
QCoro::Task<QVariant> createNote(std::shared_ptr<state::Ref> ref, Note note, std::shared_ptr<std::optional<Note>> out) {
  auto write = NoteActions::createNote(*ref, std::move(note));
  *out = co_await std::move(write);
  co_return QVariant(true);
}

// Answers true once the awaited write has finished; an exception from the write leaves at the
// co_await, so true is not reported for it.
QCoro::Task<QVariant> renameNote(std::shared_ptr<state::Ref> ref, Note note) {
  auto write = NoteActions::updateNote(*ref, std::move(note));
  co_await std::move(write);
  co_return QVariant(true);
}

QCoro::Task<QVariant> renameFolder(std::shared_ptr<state::Ref> ref, PlanningFolder folder) {
  auto write = PlanningFolderActions::updateFolder(*ref, std::move(folder));
  co_await std::move(write);
  co_return QVariant(true);
}

}  // namespace
}  // namespace planning_name_dialogs

using namespace planning_name_dialogs;

// Notes ---------------------------------------------------------------------------------------------

NewNoteDialog::NewNoteDialog(state::Ref& ref, Uuid projectId, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("New Note"), 450, parent), m_projectId(projectId) {
  m_name = addField(QStringLiteral("Note Name"), QStringLiteral("e.g., Research Snippets"),
                    entityFieldIcon(theme(), QStringLiteral("sticky_note_2")));
  m_name->setRule(requiredText());
  addActions(QStringLiteral("Create"), false);
  focusOnOpen(m_name->edit());
}

void NewNoteDialog::onSubmit() {
  Note note{};
  // The id is minted here, before the write, so the record is complete when it is handed over.
  note.id = Uuid::mint();
  note.projectId = m_projectId;
  note.name = m_name->trimmed();
  note.createdAt = ref().read(clockProvider)->now();
  runWrite(QStringLiteral("Error creating note: "), createNote(sharedRef(), std::move(note), m_created));
}

QCoro::Task<std::optional<Note>> NewNoteDialog::show(QWidget* anchor, state::SharedRef ref, Uuid projectId) {
  auto* dialog = new NewNoteDialog(*ref, projectId);
  // Taken before the wait, so that nothing after the co_await has to reach through the dialog
  // pointer.
  const auto created = dialog->created();
  QCoro::Task<std::optional<QVariant>> shown = showEntityDialog(anchor, dialog);
  const std::optional<QVariant> answer = co_await std::move(shown);
  // No answer and an answer of false both mean that no note was made; the slot is read only after
  // true.
  if (!answer || !answer->toBool()) co_return std::nullopt;
  co_return *created;
}

RenameNoteDialog::RenameNoteDialog(state::Ref& ref, Note note, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("Rename Note"), 450, parent), m_note(std::move(note)) {
  // Prefilled from m_note, because the `note` parameter has already been moved from.
  m_name = addField(QStringLiteral("Note Name"), QStringLiteral("e.g., Research Snippets"),
                    entityFieldIcon(theme(), QStringLiteral("sticky_note_2")), m_note.name);
  m_name->setRule(requiredText());
  addActions(QStringLiteral("Rename"), false, CancelResult::falseValue);
  focusOnOpen(m_name->edit());
}

void RenameNoteDialog::onSubmit() {
  const QString name = m_name->trimmed();
  // The comparison is exact and made after trimming: with "Act One" stored, typing " Act One "
  // closes with false, while "act one" goes on to a write.
  if (name == m_note.name) {
    closeWith(false);
    return;
  }
  // Only the copy gets the new name. The other fields go to the update as they were, and m_note
  // keeps the old name for the comparison in a later submit.
  Note renamed = m_note;
  renamed.name = name;
  runWrite(QStringLiteral("Error renaming note: "), renameNote(sharedRef(), std::move(renamed)));
}

QCoro::Task<std::optional<bool>> RenameNoteDialog::show(QWidget* anchor, state::SharedRef ref, Note note) {
  QCoro::Task<std::optional<QVariant>> shown = showEntityDialog(anchor, new RenameNoteDialog(*ref, std::move(note)));
  co_return boolResult(co_await std::move(shown));
}

// Folders -------------------------------------------------------------------------------------------

NewPlanningFolderDialog::NewPlanningFolderDialog(state::Ref& ref, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("New Folder"), 450, parent) {
  m_name = addField(QStringLiteral("Folder Name"), QStringLiteral("e.g., Act One"),
                    entityFieldIcon(theme(), QStringLiteral("create_new_folder")));
  m_name->setRule(requiredText());
  addActions(QStringLiteral("Create Folder"), true);
  focusOnOpen(m_name->edit());
}

// The answer here is the name itself, not a bool, so show() reads it with toString() instead of
// boolResult().
void NewPlanningFolderDialog::onSubmit() { closeWith(m_name->trimmed()); }

QCoro::Task<std::optional<QString>> NewPlanningFolderDialog::show(QWidget* anchor, state::SharedRef ref) {
  QCoro::Task<std::optional<QVariant>> shown = showEntityDialog(anchor, new NewPlanningFolderDialog(*ref));
  const std::optional<QVariant> answer = co_await std::move(shown);
  // Checked before the conversion, so that a dialog closed without an answer is not mistaken for
  // an empty name.
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

RenamePlanningFolderDialog::RenamePlanningFolderDialog(state::Ref& ref, PlanningFolder folder, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("Rename Folder"), 450, parent), m_folder(std::move(folder)) {
  m_name = addField(QStringLiteral("Folder Name"), QStringLiteral("e.g., Act One"),
                    entityFieldIcon(theme(), QStringLiteral("folder")), m_folder.name);
  m_name->setRule(requiredText());
  addActions(QStringLiteral("Rename"), false, CancelResult::falseValue);
  focusOnOpen(m_name->edit());
}

void RenamePlanningFolderDialog::onSubmit() {
  const QString name = m_name->trimmed();
  if (name == m_folder.name) {
    closeWith(false);
    return;
  }
  // As with notes, the whole record is sent with just the name changed, and m_folder stays as it
  // was opened.
  PlanningFolder renamed = m_folder;
  renamed.name = name;
  runWrite(QStringLiteral("Error renaming folder: "), renameFolder(sharedRef(), std::move(renamed)));
}

QCoro::Task<std::optional<bool>> RenamePlanningFolderDialog::show(QWidget* anchor, state::SharedRef ref,
                                                                   PlanningFolder folder) {
  QCoro::Task<std::optional<QVariant>> shown =
      showEntityDialog(anchor, new RenamePlanningFolderDialog(*ref, std::move(folder)));
  co_return boolResult(co_await std::move(shown));
}

}  // namespace qv
