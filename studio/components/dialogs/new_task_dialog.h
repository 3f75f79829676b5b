#pragma once

// The dialog that collects a new task and creates it: title, dates, priority, team and assignee, a
// linked element of the current project and a rich-text description.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/task.h"
#endif
#include "studio/components/dialogs/entity/entity_dialog.h"

#include <memory>

class QComboBox;

namespace qv {

class RichTextEditor;
class TaskDateButton;
class TaskTeamAssigneeFields;
namespace state {
class ProviderWatcher;
}

// One element a task can link to.
struct TaskLinkChoice {
  Uuid id;
  QString label;
  QString type;  // "project", "book", "draft", "chapter" or "scene"
};

// The project, then each book followed by its drafts, each draft followed by its chapters and each
// chapter by its scenes, in stored order.
std::vector<TaskLinkChoice> taskLinkChoices(const std::optional<Project>& project);

// The priorities offered, in order, and how a priority shows: first letter in upper case, the rest
// in lower case.
QStringList taskPriorities();
QString taskPriorityLabel(const QString& priority);

class NewTaskDialog : public EntityDialog {
  Q_OBJECT
 public:
  NewTaskDialog(state::Ref& ref, QWidget* parent = nullptr);
  // The created task (the local copy when offline), or nothing when closed otherwise.
  static QCoro::Task<std::optional<Task>> show(QWidget* anchor, state::SharedRef ref);

  EntityTextField* titleField() const { return m_title; }
  TaskDateButton* startDate() const { return m_start; }
  TaskDateButton* endDate() const { return m_end; }
  TaskDateButton* dueDate() const { return m_due; }
  QComboBox* priorityChoice() const { return m_priority; }
  TaskTeamAssigneeFields* teamFields() const { return m_teamFields; }
  QComboBox* linkChoice() const { return m_link; }
  RichTextEditor* description() const { return m_description; }
  std::shared_ptr<std::optional<Task>> created() const { return m_created; }

 protected:
  void onSubmit() override;

 private:
  void renderLinks();
  static QCoro::Task<QVariant> _create(std::shared_ptr<state::Ref> ref, Task task,
                                       std::shared_ptr<std::optional<Task>> created);

  EntityTextField* m_title;
  TaskDateButton* m_start;
  TaskDateButton* m_end;
  TaskDateButton* m_due;
  QComboBox* m_priority;
  TaskTeamAssigneeFields* m_teamFields;
  QComboBox* m_link;
  RichTextEditor* m_description;
  state::ProviderWatcher* m_watcher;
  std::optional<Uuid> m_teamId;
  std::optional<Uuid> m_assigneeId;
  std::optional<Uuid> m_linkedId;
  std::optional<QString> m_linkedType;
  std::shared_ptr<std::optional<Task>> m_created = std::make_shared<std::optional<Task>>();
};

// The framed description area of the task dialogs: the toolbar with `toolbarKeys`, a divider and the
// studio's rich-text field, 200 logical pixels high. Returns the frame; `field` receives the editor.
QWidget* taskDescriptionArea(state::Ref& ref, const QStringList& toolbarKeys, RichTextEditor** field, QWidget* parent);

}  // namespace qv
