#pragma once

// One task for editing: title, priority, team and assignee, dates and description. Saving needs the
// server; the status, the linked element, the author and the creation time stay as they are.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/task.h"
#endif
#include "studio/components/dialogs/entity/entity_dialog.h"

class QComboBox;

namespace qv {

class RichTextEditor;
class TaskDateButton;
class TaskTeamAssigneeFields;

class TaskDetailsDialog : public EntityDialog {
  Q_OBJECT
 public:
  TaskDetailsDialog(state::Ref& ref, Task task, QWidget* parent = nullptr);
  // Completes when the dialog closes.
  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref, Task task);

  QLineEdit* titleEdit() const;
  QComboBox* priorityChoice() const { return m_priority; }
  TaskTeamAssigneeFields* teamFields() const { return m_teamFields; }
  TaskDateButton* startDate() const { return m_start; }
  TaskDateButton* endDate() const { return m_end; }
  TaskDateButton* dueDate() const { return m_due; }
  RichTextEditor* description() const { return m_description; }

 protected:
  void onSubmit() override;

 private:
  static QCoro::Task<QVariant> _save(std::shared_ptr<state::Ref> ref, Task original, Task copy);

  Task m_task;
  EntityTextField* m_title;
  QComboBox* m_priority;
  TaskTeamAssigneeFields* m_teamFields;
  TaskDateButton* m_start;
  TaskDateButton* m_end;
  TaskDateButton* m_due;
  RichTextEditor* m_description;
  std::optional<Uuid> m_teamId;
  std::optional<Uuid> m_assigneeId;
};

}  // namespace qv
