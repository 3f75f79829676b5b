/*
 * Shows one task in an editing form and saves the edited copy. The constructor fills the form from
 * m_task, which then stays as the original. Team and assignee picks are kept in members as they
 * happen, while the other values are read from their widgets in onSubmit(). That builds the copy
 * and passes it with the original to _save(), which writes it and then invalidates the task lists
 * concerned.
 */
#include "studio/components/dialogs/task_details_dialog.h"

#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/ref.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/components/dialogs/new_task_dialog.h"
#include "studio/components/task_date_field.h"
#include "studio/components/task_team_assignee_fields.h"
#include "studio/providers/task_providers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv {

namespace task_details_dialog {
namespace {

// Puts a caption above a field and hands the field over to the new box. The caption is also set as
// the accessible name, as the label alone is not tied to the field.
QWidget* captioned(const QString& caption, QWidget* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(new QLabel(caption, box));
  field->setParent(box);
  field->setAccessibleName(caption);
  column->addWidget(field);
  return box;
}

}  // namespace
}  // namespace task_details_dialog

using namespace task_details_dialog;

// The base is initialised first, so task.title is read before `task` is moved. The team and
// assignee come from m_task instead, which works because m_task is declared ahead of them in the
// class.
TaskDetailsDialog::TaskDetailsDialog(state::Ref& ref, Task task, QWidget* parent)
    : EntityDialog(ref, task.title, 600, parent),
      m_task(std::move(task)),
      m_teamId(m_task.teamId),
      m_assigneeId(m_task.assignedToProfileId) {
  setObjectName(QStringLiteral("taskDetailsDialog"));
  m_title = addField(QStringLiteral("Title"), QString(), entityFieldIcon(theme(), QStringLiteral("title")), m_task.title, false);

  m_priority = new QComboBox(this);
  m_priority->setObjectName(QStringLiteral("taskPriority"));
  // The label is what the user sees; the raw priority travels as item data, which is matched on
  // opening and read back on submit.
  for (const QString& priority : taskPriorities()) m_priority->addItem(taskPriorityLabel(priority), priority);
  // A priority other than the three shows as no selection and is kept unless one is picked.
  m_priority->setCurrentIndex(m_priority->findData(m_task.priority));
  form()->addWidget(labelledChoice(QStringLiteral("Priority"), m_priority, this));

  // The dialog holds the picked values and pushes them back with setValues(). The callbacks use
  // m_teamFields, so they must not run before this constructor call has returned and the pointer
  // is set.
  m_teamFields = new TaskTeamAssigneeFields(
      ref, m_teamId, m_assigneeId,
      [this](std::optional<Uuid> team) {
        m_teamId = team;
        // A new team drops the assignee, so a person picked under the former team is not saved
        // with the new one.
        m_assigneeId.reset();
        m_teamFields->setValues(m_teamId, m_assigneeId);
      },
      [this](std::optional<Uuid> assignee) {
        m_assigneeId = assignee;
        m_teamFields->setValues(m_teamId, m_assigneeId);
      },
      this);
  form()->addWidget(m_teamFields);

  auto* dates = new QWidget(this);
  auto* dateRow = new QHBoxLayout(dates);
  dateRow->setContentsMargins(0, 0, 0, 0);
  dateRow->setSpacing(12);
  m_start = new TaskDateButton(QStringLiteral("Select"), m_task.startTime, {}, dates);
  m_end = new TaskDateButton(QStringLiteral("Select"), m_task.endTime, {}, dates);
  m_due = new TaskDateButton(QStringLiteral("Select"), m_task.dueDate, {}, dates);
  dateRow->addWidget(task_details_dialog::captioned(QStringLiteral("Start"), m_start, dates), 1);
  dateRow->addWidget(task_details_dialog::captioned(QStringLiteral("End"), m_end, dates), 1);
  dateRow->addWidget(task_details_dialog::captioned(QStringLiteral("Due"), m_due, dates), 1);
  form()->addWidget(dates);

  auto* caption = new QLabel(QStringLiteral("Description"), this);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  form()->addWidget(caption);
  // This call is given the address of m_description to fill in, so it has to come before the
  // load() below.
  form()->addWidget(taskDescriptionArea(
      ref,
      {QStringLiteral("bold"), QStringLiteral("italic"), QStringLiteral("underline"), QStringLiteral("strike"),
       QStringLiteral("clean"), QStringLiteral("list:ordered"), QStringLiteral("list:bullet"),
       QStringLiteral("list:checked"), QStringLiteral("indent:+1"), QStringLiteral("indent:-1"),
       QStringLiteral("link")},
      &m_description, this));
  // A description that is not a list of rich-text operations opens as its plain text, so that a
  // save never replaces it by an empty document.
  m_description->load(parseQuillDocument(m_task.description));
  // Keeps undo from going back past the description as loaded.
  m_description->clearHistory();

  addActions(QStringLiteral("Save Changes"), true);
}

QLineEdit* TaskDetailsDialog::titleEdit() const { return m_title->edit(); }

void TaskDetailsDialog::onSubmit() {
  // Starting from the original carries along the fields that the form does not offer.
  Task copy = m_task;
  copy.title = m_title->trimmed();
  copy.description = writeQuillDocument(m_description->delta());
  copy.startTime = m_start->value();
  copy.endTime = m_end->value();
  copy.dueDate = m_due->value();
  // With no selection the index is -1 and currentData() would give an empty string, wiping the
  // stored priority.
  if (m_priority->currentIndex() >= 0) copy.priority = m_priority->currentData().toString();
  copy.teamId = m_teamId;
  copy.assignedToProfileId = m_assigneeId;
  runWrite(QStringLiteral("Error saving task: "), _save(sharedRef(), m_task, std::move(copy)));
}

// Static, with its arguments by value, so the write does not depend on the dialog while it is
// suspended.
QCoro::Task<QVariant> TaskDetailsDialog::_save(std::shared_ptr<state::Ref> ref, Task original, Task copy) {
  // `copy` is passed without a move because its team is needed again below.
  auto update = TaskActions::updateTask(*ref, copy, original.status);
  co_await std::move(update);
  // Invalidated only after the write, so that a reload can see the new state; an exception from
  // the write skips this.
  ref->invalidate(tasksProvider);
  if (original.teamId) ref->invalidate(teamTasksProvider(*original.teamId));
  // Moving from team A to B refreshes both lists, staying in A refreshes A once, and going from no
  // team to B refreshes just B.
  if (copy.teamId && copy.teamId != original.teamId) ref->invalidate(teamTasksProvider(*copy.teamId));
  co_return QVariant(true);
}

QCoro::Task<void> TaskDetailsDialog::show(QWidget* anchor, state::SharedRef ref, Task task) {
  QCoro::Task<std::optional<QVariant>> shown = showEntityDialog(anchor, new TaskDetailsDialog(*ref, std::move(task)));
  // The answer is dropped: the caller learns that the dialog closed, not whether anything was
  // saved.
  co_await std::move(shown);
}

}  // namespace qv
