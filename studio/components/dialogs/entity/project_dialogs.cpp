/*
 * Builds the two dialogs that create a project and change its name and type. Each constructor lays
 * out a required name field and a type choice from typeChoice; each onSubmit reads both, starts a
 * coroutine for the write and hands it to runWrite with the opening words of an error message. The
 * coroutines own their arguments and yield true only once the awaited action has finished without
 * throwing. The static show functions create a dialog and return the task of
 * showEntityDialogForBool.
 */
#include "studio/components/dialogs/entity/project_dialogs.h"

#include "platform/core/errors.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/project_actions.h"

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv {

namespace project_dialogs {
namespace {

// The rows of the type choice, in this order. A new type needs an entry here and a label in
// projectTypeLabel: for a type not listed, typeChoice matches no row and the box stays on its
// first, Fiction, which EditProjectDialog would then save.
constexpr ProjectType kTypes[] = {ProjectType::fiction, ProjectType::nonFiction, ProjectType::screenplay,
                                  ProjectType::poetry, ProjectType::other};

QComboBox* typeChoice(ProjectType selected) {
  auto* choice = new QComboBox;
  choice->setObjectName(QStringLiteral("projectTypeChoice"));
  QFont font = choice->font();
  font.setPixelSize(14);
  choice->setFont(font);
  for (ProjectType type : kTypes) {
    choice->addItem(projectTypeLabel(type), int(type));
    // The row just added is the last one, so its index is count() - 1: for poetry, the fourth row,
    // that is 3.
    if (type == selected) choice->setCurrentIndex(choice->count() - 1);
  }
  return choice;
}

// Reads back the enum value that typeChoice stored as item data, so a label can change without
// affecting what is sent.
ProjectType chosenType(const QComboBox* choice) { return ProjectType(choice->currentData().toInt()); }

QCoro::Task<QVariant> createProject(std::shared_ptr<state::Ref> ref, QString name, ProjectType type) {
  // Without a signed-in author there is nobody to own the project; said like any other failure.
  const std::optional<AuthorProfile> author = appContextAuthor(*ref);
  // Thrown inside the coroutine, so the error travels in the task to whoever awaits it instead of
  // escaping from onSubmit.
  if (!author) throw Error(QStringLiteral("No author is signed in"));
  NewProjectRequest request{};
  request.authorProfile = *author;
  request.name = std::move(name);
  request.type = type;
  co_await ProjectActions::createProject(*ref, std::move(request));
  co_return QVariant(true);
}

QCoro::Task<QVariant> updateProject(std::shared_ptr<state::Ref> ref, UpdateProjectRequest request) {
  co_await ProjectActions::updateProject(*ref, std::move(request));
  co_return QVariant(true);
}

}  // namespace
}  // namespace project_dialogs

QString projectTypeLabel(ProjectType type) {
  switch (type) {
    case ProjectType::fiction: return QStringLiteral("Fiction");
    case ProjectType::nonFiction: return QStringLiteral("Non-Fiction");
    case ProjectType::screenplay: return QStringLiteral("Screenplay");
    case ProjectType::poetry: return QStringLiteral("Poetry");
    case ProjectType::other: return QStringLiteral("Other");
  }
  // Reached for a value that no case names, such as a number cast to the enum; the label is then
  // empty.
  return QString();
}

NewProjectDialog::NewProjectDialog(state::Ref& ref, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("New Project"), 450, parent) {
  setObjectName(QStringLiteral("newProjectDialog"));
  addIntro(QStringLiteral("Give your new creative project a name. You can add books and drafts later."));
  m_name = addField(QStringLiteral("Project Name"), QStringLiteral("e.g., The Chronicles of Arvia"),
                    entityFieldIcon(theme(), QStringLiteral("menu_book")));
  m_name->setRule(requiredText());
  m_type = project_dialogs::typeChoice(ProjectType::fiction);
  form()->addWidget(labelledChoice(QStringLiteral("Project Type"), m_type, content()));
  // onSubmit reads the type once, so a change during the write would show a type that was not
  // sent.
  disableWhileBusy(m_type);
  addActions(QStringLiteral("Create Project"), false);
  focusOnOpen(m_name->edit());
}

void NewProjectDialog::onSubmit() {
  runWrite(QStringLiteral("Error creating project: "),
           project_dialogs::createProject(sharedRef(), m_name->trimmed(), project_dialogs::chosenType(m_type)));
}

QCoro::Task<std::optional<bool>> NewProjectDialog::show(QWidget* anchor, state::SharedRef ref) {
  return showEntityDialogForBool(anchor, new NewProjectDialog(*ref));
}

EditProjectDialog::EditProjectDialog(state::Ref& ref, Project project, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("Edit Project"), 450, parent), m_project(std::move(project)) {
  setObjectName(QStringLiteral("editProjectDialog"));
  addIntro(QStringLiteral("Update your project name and type."));
  // The project argument was moved into m_project in the initializer list, so name and type must
  // be read from the member.
  m_name = addField(QStringLiteral("Project Name"), QString(), entityFieldIcon(theme(), QStringLiteral("menu_book")),
                    m_project.name);
  m_name->setRule(requiredText());
  m_type = project_dialogs::typeChoice(m_project.type);
  form()->addWidget(labelledChoice(QStringLiteral("Project Type"), m_type, content()));
  disableWhileBusy(m_type);
  addActions(QStringLiteral("Save Changes"), false);
  focusOnOpen(m_name->edit());
}

void EditProjectDialog::onSubmit() {
  UpdateProjectRequest request{};
  request.projectId = m_project.id;
  request.name = m_name->trimmed();
  request.type = project_dialogs::chosenType(m_type);  // sent also when unchanged
  runWrite(QStringLiteral("Error updating project: "), project_dialogs::updateProject(sharedRef(), std::move(request)));
}

QCoro::Task<std::optional<bool>> EditProjectDialog::show(QWidget* anchor, state::SharedRef ref, Project project) {
  return showEntityDialogForBool(anchor, new EditProjectDialog(*ref, std::move(project)));
}

}  // namespace qv
