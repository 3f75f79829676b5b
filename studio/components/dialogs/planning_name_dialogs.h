#pragma once

// The small dialogs that name notes and planning folders. Names are trimmed, a blank name is refused
// with "Please enter a name", and a rename to the same name closes with false without writing.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/note.h"
#include "client/protocol/definitions/planning_folder.h"
#endif
#include "studio/components/dialogs/entity/entity_dialog.h"

#include <memory>

namespace qv {

class NewNoteDialog : public EntityDialog {
  Q_OBJECT
 public:
  NewNoteDialog(state::Ref& ref, Uuid projectId, QWidget* parent = nullptr);
  // The created note, or nothing when closed without creating.
  static QCoro::Task<std::optional<Note>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId);
  EntityTextField* nameField() const { return m_name; }
  std::shared_ptr<std::optional<Note>> created() const { return m_created; }

 protected:
  void onSubmit() override;

 private:
  Uuid m_projectId;
  EntityTextField* m_name;
  std::shared_ptr<std::optional<Note>> m_created = std::make_shared<std::optional<Note>>();
};

class RenameNoteDialog : public EntityDialog {
  Q_OBJECT
 public:
  RenameNoteDialog(state::Ref& ref, Note note, QWidget* parent = nullptr);
  // True after a rename, false when cancelled or unchanged, nothing when dismissed.
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Note note);
  EntityTextField* nameField() const { return m_name; }

 protected:
  void onSubmit() override;

 private:
  Note m_note;
  EntityTextField* m_name;
};

// Asks for the name of a new folder; writes nothing itself.
class NewPlanningFolderDialog : public EntityDialog {
  Q_OBJECT
 public:
  explicit NewPlanningFolderDialog(state::Ref& ref, QWidget* parent = nullptr);
  // The trimmed name, or nothing when cancelled.
  static QCoro::Task<std::optional<QString>> show(QWidget* anchor, state::SharedRef ref);
  EntityTextField* nameField() const { return m_name; }

 protected:
  void onSubmit() override;

 private:
  EntityTextField* m_name;
};

class RenamePlanningFolderDialog : public EntityDialog {
  Q_OBJECT
 public:
  RenamePlanningFolderDialog(state::Ref& ref, PlanningFolder folder, QWidget* parent = nullptr);
  // True after a rename, false when cancelled or unchanged, nothing when dismissed.
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, PlanningFolder folder);
  EntityTextField* nameField() const { return m_name; }

 protected:
  void onSubmit() override;

 private:
  PlanningFolder m_folder;
  EntityTextField* m_name;
};

}  // namespace qv
