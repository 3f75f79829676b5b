/*
 * Runs the two folder dialogs: one answers a new folder's name, the other writes a rename itself.
 * For a rename, onSubmit() starts saveRenamed(), which leaves the stored name in an optional
 * shared with show(). show() reads that optional after the dialog has closed and then tells its
 * caller.
 */
#include "studio/planning/world/world_folder_dialogs.h"

#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/providers/world_node_store.h"

#include <QLineEdit>

namespace qv {

namespace world_folder_dialogs {
namespace {

QCoro::Task<QVariant> saveRenamed(std::shared_ptr<state::Ref> ref, WorldNode folder,
                                  std::shared_ptr<std::optional<QString>> saved) {
  // Copied first, because the folder is moved into the write on the next line.
  const QString name = folder.name;
  auto write = WorldBuilderActions::updateNode(*ref, std::move(folder));
  // If the write throws, the lines below are skipped and the shared optional stays empty.
  co_await std::move(write);
  *saved = name;
  co_return QVariant(true);
}

}  // namespace
}  // namespace world_folder_dialogs

NewWorldFolderDialog::NewWorldFolderDialog(state::Ref& ref, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("New Folder"), 450, parent) {
  m_name = addField(QStringLiteral("Folder Name"), QStringLiteral("e.g., Main Characters"),
                    entityFieldIcon(theme(), QStringLiteral("create_new_folder")));
  m_name->setRule(requiredText());
  addActions(QStringLiteral("Create Folder"), true);
  focusOnOpen(m_name->edit());
}

void NewWorldFolderDialog::onSubmit() { closeWith(m_name->trimmed()); }

QCoro::Task<std::optional<QString>> NewWorldFolderDialog::show(QWidget* anchor, state::SharedRef ref) {
  QCoro::Task<std::optional<QVariant>> shown = showEntityDialog(anchor, new NewWorldFolderDialog(*ref));
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

// The body reads m_folder.name, not the parameter, which has already been moved from.
RenameWorldFolderDialog::RenameWorldFolderDialog(state::Ref& ref, WorldNode folder, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("Rename Folder"), 450, parent), m_folder(std::move(folder)) {
  m_name = addField(QStringLiteral("Folder Name"), QStringLiteral("e.g., Main Characters"),
                    entityFieldIcon(theme(), QStringLiteral("folder")), m_folder.name);
  m_name->setRule(requiredText());
  addActions(QStringLiteral("Rename"), false, CancelResult::falseValue);
  focusOnOpen(m_name->edit());
}

void RenameWorldFolderDialog::onSubmit() {
  const QString name = m_name->trimmed();
  // The trimmed text is compared, so "Hall " for a folder named "Hall" counts as no change and
  // nothing is written.
  if (name == m_folder.name) {
    closeWith(false);
    return;
  }
  // The copy takes the new name while m_folder keeps the old one, so a further submit is still
  // compared with the name the dialog was opened with.
  WorldNode renamed = m_folder;
  renamed.name = name;
  runWrite(QStringLiteral("Error renaming folder: "),
           world_folder_dialogs::saveRenamed(sharedRef(), std::move(renamed), m_saved));
}

QCoro::Task<std::optional<bool>> RenameWorldFolderDialog::show(QWidget* anchor, state::SharedRef ref, WorldNode folder,
                                                                std::function<void(const QString&)> onSaved) {
  auto* dialog = new RenameWorldFolderDialog(*ref, std::move(folder));
  // Taken before the wait, so the result can be read without touching the dialog afterwards.
  const auto saved = dialog->savedName();
  QCoro::Task<std::optional<QVariant>> shown = showEntityDialog(anchor, dialog);
  const std::optional<bool> answer = boolResult(co_await std::move(shown));
  // Depends on the write alone, not on the answer: a name that was saved is reported even if the
  // dialog was dismissed.
  if (*saved && onSaved) onSaved(**saved);
  co_return answer;
}

}  // namespace qv
