#pragma once

// The two small dialogs of world-building folders (world nodes of type folder): a new folder's name,
// and the rename of a folder, which saves through the world-building store itself.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/world_node.h"
#endif
#include "studio/components/dialogs/entity/entity_dialog.h"

#include <functional>
#include <memory>

namespace qv {

// Asks for the name of a new folder; writes nothing itself.
class NewWorldFolderDialog : public EntityDialog {
  Q_OBJECT
 public:
  explicit NewWorldFolderDialog(state::Ref& ref, QWidget* parent = nullptr);
  // The trimmed name, or nothing when cancelled or dismissed.
  static QCoro::Task<std::optional<QString>> show(QWidget* anchor, state::SharedRef ref);
  EntityTextField* nameField() const { return m_name; }

 protected:
  void onSubmit() override;

 private:
  EntityTextField* m_name;
};

class RenameWorldFolderDialog : public EntityDialog {
  Q_OBJECT
 public:
  RenameWorldFolderDialog(state::Ref& ref, WorldNode folder, QWidget* parent = nullptr);
  // True after the new name was saved, false after Cancel or without a change, nothing when
  // dismissed. A copy is saved; `onSaved` hears the new name only once the save succeeded, so a failed
  // save never leaves a name that was not stored (the caller guards its own lifetime there).
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, WorldNode folder,
                                               std::function<void(const QString&)> onSaved = {});
  EntityTextField* nameField() const { return m_name; }
  // The name saved, once a save succeeded.
  std::shared_ptr<std::optional<QString>> savedName() const { return m_saved; }

 protected:
  void onSubmit() override;

 private:
  WorldNode m_folder;
  EntityTextField* m_name;
  std::shared_ptr<std::optional<QString>> m_saved = std::make_shared<std::optional<QString>>();
};

}  // namespace qv
