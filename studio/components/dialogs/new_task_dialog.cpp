/*
 * Collects a task's fields in a form, builds the task on submit and hands the created one to the
 * code awaiting show(). Team, assignee and link are copied into members as the user picks them,
 * while the other fields are read from their widgets at submit. The link list is rebuilt from the
 * loaded project, and the chosen link is found again by its id. The created task travels in a
 * shared optional held by the dialog, the write and show(), so it does not depend on the dialog
 * still existing.
 */
#include "studio/components/dialogs/new_task_dialog.h"

#include "platform/json/json.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/components/rich_text_field.h"
#include "studio/components/rich_text_toolbar.h"
#include "studio/components/task_date_field.h"
#include "studio/components/task_team_assignee_fields.h"
#include "platform/async/clock.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/task_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv {

namespace new_task_dialog {
namespace {

// Moves `field` under a new box owned by `parent`, whatever parent it had before. The caption is
// also set as the accessible name, because the label is not tied to the field as its buddy.
QWidget* captioned(const QString& caption, QWidget* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* label = new QLabel(caption, box);
  label->setProperty("textRole", "labelMedium");
  column->addWidget(label);
  field->setParent(box);
  field->setAccessibleName(caption);
  column->addWidget(field);
  return box;
}

}  // namespace
}  // namespace new_task_dialog

using namespace new_task_dialog;

// Walks the project depth first, so each element comes directly before its own children. No
// project gives an empty list.
std::vector<TaskLinkChoice> taskLinkChoices(const std::optional<Project>& project) {
  std::vector<TaskLinkChoice> out;
  if (!project) return out;
  out.push_back({project->id, QStringLiteral("Project: ") + project->name, QStringLiteral("project")});
  // A missing list counts as empty, here and at the levels below. value_or() returns a copy that
  // the loop keeps alive until it ends, so the references into it stay valid.
  for (const Book& book : project->books.value_or(std::vector<Book>{})) {
    out.push_back({book.id, QStringLiteral("Book: ") + book.title, QStringLiteral("book")});
    for (const Draft& draft : book.drafts.value_or(std::vector<Draft>{})) {
      out.push_back({draft.id, QStringLiteral("Draft: ") + draft.name, QStringLiteral("draft")});
      for (const Chapter& chapter : draft.chapters.value_or(std::vector<Chapter>{})) {
        out.push_back({chapter.id, QStringLiteral("Chapter: ") + chapter.title, QStringLiteral("chapter")});
        for (const Scene& scene : chapter.scenes.value_or(std::vector<Scene>{}))
          out.push_back({scene.id, QStringLiteral("Scene: ") + scene.title, QStringLiteral("scene")});
      }
    }
  }
  return out;
}

// For example "HIGH" becomes "H" + "igh" = "High". An empty priority is returned as it is.
QString taskPriorityLabel(const QString& priority) {
  return priority.isEmpty() ? priority : priority.left(1).toUpper() + priority.mid(1).toLower();
}

QStringList taskPriorities() { return {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high")}; }

// The editor is made before the toolbar because the toolbar takes it as an argument, although it
// sits below it in the layout. `field` is written without a check, so it must not be null.
QWidget* taskDescriptionArea(state::Ref& ref, const QStringList& toolbarKeys, RichTextEditor** field, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QStringLiteral("taskDescriptionFrame"));
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFixedHeight(200);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  RichTextEditor* editor = makeRichTextField(ref, frame);
  editor->setObjectName(QStringLiteral("taskDescription"));
  editor->setAccessibleName(QStringLiteral("Description"));
  column->addWidget(new RichTextToolbar(themeOf(ref), editor, toolbarKeys, frame));
  auto* divider = new QFrame(frame);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  // The stretch of 1 gives the editor the height that the toolbar and divider leave of the fixed
  // 200.
  column->addWidget(editor, 1);
  *field = editor;
  return frame;
}

NewTaskDialog::NewTaskDialog(state::Ref& ref, QWidget* parent) : EntityDialog(ref, QStringLiteral("New Task"), 700, parent) {
  setObjectName(QStringLiteral("newTaskDialog"));
  m_title = addField(QStringLiteral("Task Title"), QString(), entityFieldIcon(theme(), QStringLiteral("task_alt")), QString(), false);
  // A title of blanks only is no title.
  m_title->setRule([](const QString& text) -> std::optional<QString> {
    if (text.trimmed().isEmpty()) return QStringLiteral("Required");
    return std::nullopt;
  });

  auto* dates = new QWidget(this);
  auto* dateRow = new QHBoxLayout(dates);
  dateRow->setContentsMargins(0, 0, 0, 0);
  dateRow->setSpacing(12);
  m_start = new TaskDateButton(QStringLiteral("Select date"), std::nullopt, {}, dates);
  m_end = new TaskDateButton(QStringLiteral("Select date"), std::nullopt, {}, dates);
  m_due = new TaskDateButton(QStringLiteral("Select date"), std::nullopt, {}, dates);
  dateRow->addWidget(captioned(QStringLiteral("Start Date"), m_start, dates), 1);
  dateRow->addWidget(captioned(QStringLiteral("End Date"), m_end, dates), 1);
  dateRow->addWidget(captioned(QStringLiteral("Due Date"), m_due, dates), 1);
  form()->addWidget(dates);

  m_priority = new QComboBox(this);
  m_priority->setObjectName(QStringLiteral("taskPriority"));
  // The stored value goes in as item data next to the label; onSubmit() reads the data, so labels
  // can change without altering what is saved.
  for (const QString& priority : taskPriorities()) m_priority->addItem(taskPriorityLabel(priority), priority);
  // Index 1 is "medium" in the order low, medium, high. Reordering taskPriorities() would change
  // this default.
  m_priority->setCurrentIndex(1);
  form()->addWidget(labelledChoice(QStringLiteral("Priority"), m_priority, this));

  // The callbacks use m_teamFields, which is assigned only after this constructor call returns, so
  // they must not be called from within it.
  m_teamFields = new TaskTeamAssigneeFields(
      ref, std::nullopt, std::nullopt,
      [this](std::optional<Uuid> team) {
        // A new team drops the chosen assignee, so a person picked under the previous team is not
        // carried over. setValues() then shows the new pair in the fields.
        m_teamId = team;
        m_assigneeId.reset();
        m_teamFields->setValues(m_teamId, m_assigneeId);
      },
      [this](std::optional<Uuid> assignee) {
        m_assigneeId = assignee;
        m_teamFields->setValues(m_teamId, m_assigneeId);
      },
      this);
  form()->addWidget(m_teamFields);

  m_link = new QComboBox(this);
  m_link->setObjectName(QStringLiteral("taskLink"));
  form()->addWidget(labelledChoice(QStringLiteral("Link to Element"), m_link, this));
  // QComboBox emits activated only when the user picks an item. Refilling the list in
  // renderLinks() therefore leaves the remembered link alone, which a handler on index changes
  // would overwrite.
  connect(m_link, &QComboBox::activated, this, [this](int index) {
    const QStringList data = m_link->itemData(index).toStringList();
    Uuid id;
    // Linkable items carry two strings, the id and the type. "No link" carries an empty list, so
    // it falls to the other branch and clears both members together.
    if (data.size() == 2 && Uuid::tryParse(data[0].toLower(), id)) {
      m_linkedId = id;
      m_linkedType = data[1];
    } else {
      m_linkedId.reset();
      m_linkedType.reset();
    }
  });

  auto* caption = new QLabel(QStringLiteral("Description"), this);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  form()->addWidget(caption);
  form()->addWidget(taskDescriptionArea(
      ref,
      {QStringLiteral("bold"), QStringLiteral("italic"), QStringLiteral("underline"), QStringLiteral("strike"),
       QStringLiteral("script:sub"), QStringLiteral("script:super"), QStringLiteral("clean"),
       QStringLiteral("list:ordered"), QStringLiteral("list:bullet"), QStringLiteral("list:checked"),
       QStringLiteral("indent:+1"), QStringLiteral("indent:-1"), QStringLiteral("link")},
      &m_description, this));

  addActions(QStringLiteral("Create Task"), true);
  focusOnOpen(m_title->edit());
  // renderLinks() reads through m_watcher, so the watcher must exist before the first call below.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { renderLinks(); });
  renderLinks();
}

void NewTaskDialog::renderLinks() {
  const auto& loaded = m_watcher->watch(initialLoadProvider);
  // While the project has no loaded value, it counts as none and the list offers "No link" alone.
  const std::optional<Project> project = loaded.hasValue() ? *loaded.value : std::nullopt;
  m_link->clear();
  m_link->addItem(QStringLiteral("No link"), QStringList{});
  int selected = 0;
  for (const TaskLinkChoice& choice : taskLinkChoices(project)) {
    m_link->addItem(choice.label, QStringList{choice.id.toString(), choice.type});
    // The item just added is the last one, so its index is count() - 1. With "No link" at 0 and
    // the project at 1, a link to the first book selects 2.
    if (m_linkedId && choice.id == *m_linkedId) selected = m_link->count() - 1;
  }
  m_link->setCurrentIndex(selected);
}

void NewTaskDialog::onSubmit() {
  Task task{};
  // The id is made here, before the write, so the task already has its identity when it is handed
  // to createTask().
  task.id = Uuid::mint();
  task.title = m_title->trimmed();
  task.description = writeQuillDocument(m_description->delta());
  task.status = QStringLiteral("todo");
  task.priority = m_priority->currentData().toString();
  task.startTime = m_start->value();
  task.endTime = m_end->value();
  task.dueDate = m_due->value();
  task.linkedEntityId = m_linkedId;
  task.linkedEntityType = m_linkedType;
  // Without a known author the task is still created, with its author field left at its default.
  const std::optional<AuthorProfile> author = appContextAuthor(ref());
  if (author) task.authorProfileId = author->id;
  task.teamId = m_teamId;
  task.assignedToProfileId = m_assigneeId;
  task.createdAt = ref().read(clockProvider)->now();
  // The write gets the shared ref, the finished task and the shared result slot, and nothing that
  // points to the dialog.
  runWrite(QStringLiteral("Error creating task: "), _create(sharedRef(), std::move(task), m_created));
}

// Static and with its arguments by value, so it can finish even if the dialog is gone. The task is
// stored before true is returned, so show() finds it there. If the write throws, `created` keeps
// what it held.
QCoro::Task<QVariant> NewTaskDialog::_create(std::shared_ptr<state::Ref> ref, Task task,
                                             std::shared_ptr<std::optional<Task>> created) {
  auto write = TaskActions::createTask(*ref, std::move(task));
  *created = co_await std::move(write);
  co_return QVariant(true);
}

QCoro::Task<std::optional<Task>> NewTaskDialog::show(QWidget* anchor, state::SharedRef ref) {
  auto* dialog = new NewTaskDialog(*ref);
  // Taken before the await, because a closed dialog deletes itself and must not be read once this
  // coroutine resumes.
  const std::shared_ptr<std::optional<Task>> created = dialog->created();
  QCoro::Task<std::optional<QVariant>> shown = showEntityDialog(anchor, dialog);
  const std::optional<QVariant> answer = co_await std::move(shown);
  // Only a closing value of true counts as created; a dismissal gives none.
  if (!answer || !answer->toBool()) co_return std::nullopt;
  co_return *created;
}

}  // namespace qv
