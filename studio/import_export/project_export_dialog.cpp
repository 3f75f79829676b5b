/*
 * Turns a project into a ZIP on disk while the dialog reports progress. render() derives what is
 * shown from m_project and m_exporting; startExport() sets the latter and hands a copy of the
 * project to the _export() coroutine. That coroutine can outlive the widget, so it holds a
 * QPointer and checks between stages that the dialog is still open. Success closes the dialog with
 * true, while a failure or a dismissed file picker clears m_exporting and renders again, so the
 * author can retry.
 */
#include "studio/import_export/project_export_dialog.h"

#include "client/protocol/client.h"
#include "export/project/project_export_generator.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/state/provider_watcher.h"
#include "platform/text/file_name_text.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/file_pick.h"
#include "studio/components/project_export_flow.h"
#include "studio/components/snack_bar_host.h"
#include "studio/events/app_event.h"
#include "studio/events/tool_events.h"
#include "studio/import_export/book_export_dialog.h"
#include "studio/import_export/import_export_looks.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace qv {

namespace project_export_dialog {
namespace {

constexpr int kWidth = 520;
constexpr int kMaxBodyHeight = 420;

// The text column takes all the stretch, so the wrapping body gets the width left beside the icon,
// and the icon stays level with the heading however many lines the body needs.
QWidget* entry(const Theme& theme, const QString& icon, const QString& title, const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  auto* picture = new QLabel(row);
  picture->setPixmap(materialIconPixmap(icon, theme.accent, 20, IconStyle::outlined, row->devicePixelRatioF()));
  line->addWidget(picture, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* heading = new QLabel(title, row);
  heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
  texts->addWidget(heading);
  auto* body = new QLabel(text, row);
  body->setWordWrap(true);
  body->setProperty("textRole", QStringLiteral("bodyMedium"));
  texts->addWidget(body);
  line->addLayout(texts, 1);
  return row;
}

// What the worker hands back: bytes on success, otherwise nullopt with the failure's text in
// `error`. _export() throws that text again, so a failed build ends in the same catch block as a
// failed load or save.
struct Built {
  std::optional<QByteArray> bytes;
  QString error;
};

class DialogProjectExportFlow final : public ProjectExportFlow {
 public:
  explicit DialogProjectExportFlow(std::shared_ptr<state::Ref> ref) : m_ref(std::move(ref)) {}
  QCoro::Task<void> show(QWidget* anchor, Project project) override {
    return ProjectExportDialog::show(anchor, m_ref, std::move(project));
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
};

}  // namespace
}  // namespace project_export_dialog

// The buttons are made before the dialog because the base constructor takes the finished list.
// Their empty callbacks are placeholders; the constructor connects the real handlers once there is
// a dialog to connect to.
ProjectExportDialog::Actions ProjectExportDialog::makeActions() {
  return {QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
          QuorvantaDialog::actionButton(QStringLiteral("Export ZIP"), [] {}, true)};
}

// Delegates so that a single Actions value supplies both the base class's button list and m_cancel
// and m_export.
ProjectExportDialog::ProjectExportDialog(state::SharedRef ref, std::optional<Project> project, QWidget* parent)
    : ProjectExportDialog(std::move(ref), std::move(project), makeActions(), parent) {}

// The base is initialised before the members, so *ref is read before `ref` is moved into m_ref.
// The body has to use m_ref from then on.
ProjectExportDialog::ProjectExportDialog(state::SharedRef ref, std::optional<Project> project, Actions actions,
                                         QWidget* parent)
    : QuorvantaDialog(*ref, QStringLiteral("Export Project Folder"), new QWidget,
                      std::vector<QWidget*>{actions.cancel, actions.primary}, project_export_dialog::kWidth, parent),
      m_ref(std::move(ref)),
      m_given(std::move(project)),
      m_cancel(actions.cancel),
      m_export(actions.primary) {
  using namespace project_export_dialog;
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("projectExportDialog"));
  setDismissible(false);
  // Removes every connection the buttons already have, so a click runs only the handlers connected
  // below.
  m_cancel->disconnect();
  m_export->disconnect();
  m_cancel->setObjectName(QStringLiteral("exportCancel"));
  m_export->setObjectName(QStringLiteral("exportConfirm"));
  connect(m_cancel, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  connect(m_export, &QPushButton::clicked, this, &ProjectExportDialog::startExport);

  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  // The idle page and the progress view share one column, and render() shows exactly one of them.
  m_idle = new QWidget(content());
  auto* idle = new QVBoxLayout(m_idle);
  idle->setContentsMargins(0, 0, 0, 0);
  idle->setSpacing(14);
  m_intro = new QLabel(m_idle);
  m_intro->setObjectName(QStringLiteral("projectExportIntro"));
  // The intro contains the project's name, and plain text keeps markup characters in a name
  // literal.
  m_intro->setTextFormat(Qt::PlainText);
  m_intro->setWordWrap(true);
  idle->addWidget(m_intro);
  idle->addWidget(entry(theme, QStringLiteral("menu_book"), QStringLiteral("Books"),
                        QStringLiteral("Each chapter is one Markdown file with its scenes in order (all drafts included)."), m_idle));
  idle->addWidget(entry(theme, QStringLiteral("public"), QStringLiteral("World building"),
                        QStringLiteral("The node tree is preserved as nested folders, each node a Markdown file."), m_idle));
  idle->addWidget(entry(theme, QStringLiteral("account_tree"), QStringLiteral("Planning"),
                        QStringLiteral("Mind maps, timelines and research boards export as Mermaid (.mmd); plots and notes as Markdown."),
                        m_idle));
  column->addWidget(m_idle);
  m_progress = new ImportProgressView(theme, content(), QStringLiteral("Exporting…"));
  m_progress->hide();
  column->addWidget(m_progress);
  // render() uses the watcher and all the widgets above, so its first call has to come last.
  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { render(); });
  render();
}

void ProjectExportDialog::render() {
  if (m_given) {
    m_project = m_given;
  } else if (!m_exporting) {
    // Skipped during an export, so the intro keeps naming the project being written even if
    // another one is opened meanwhile. A load that is pending or has failed counts as no project,
    // which disables the export button.
    const auto& loaded = m_watcher->watch(initialLoadProvider);
    m_project = loaded.hasValue() ? *loaded.value : std::nullopt;
  }
  m_intro->setText(m_project ? QStringLiteral("Export \"%1\" as a ZIP archive that mirrors your workspace structure.").arg(m_project->name)
                             : QStringLiteral("No project is currently open."));
  m_idle->setVisible(!m_exporting);
  m_progress->setVisible(m_exporting);
  m_cancel->setVisible(!m_exporting);
  m_export->setVisible(!m_exporting);
  m_export->setEnabled(m_project && !m_exporting);
  // Swapping the two pages changes the height needed, so the host has to lay out again, but only
  // while this dialog is on top. Without a parent the cast gives null and nothing happens.
  if (auto* host = qobject_cast<DialogHost*>(parentWidget()); host && host->topDialog() == this) host->relayout();
}

// Progress lines are queued from the worker and can arrive after the dialog has finished but
// before it is deleted; those are dropped.
void ProjectExportDialog::status(const QString& line) {
  if (!isFinished()) m_progress->setStatus(line);
}

// Does nothing without a project or while an export is running, so a second call cannot start a
// second archive. The returned task is not kept: the coroutine carries on by itself and reports
// through the dialog.
void ProjectExportDialog::startExport() {
  if (!m_project || m_exporting) return;
  m_exporting = true;
  m_progress->setStatus(QStringLiteral("Loading scene content…"));
  render();
  _export(this, m_ref, *m_project);
}

// Parameters are taken by value because the coroutine's frame must own them after startExport()
// has returned.
QCoro::Task<void> ProjectExportDialog::_export(QPointer<ProjectExportDialog> self, state::SharedRef ref, Project project) {
  using namespace project_export_dialog;
  // Kept apart from `self` because the success message is shown after the dialog has closed, when
  // `self` may be null.
  const QPointer<QWidget> window = self->window();
  const auto open = [self] { return self && !self->isFinished(); };
  try {
    Client* client = ref->read(serverClientProvider);
    std::vector<Uuid> scenes;
    // An absent list counts as empty at each level. All drafts are walked: one book with 2 drafts
    // of 3 chapters with 4 scenes each gives 24 ids.
    for (const Book& book : project.books.value_or(std::vector<Book>{}))
      for (const Draft& draft : book.drafts.value_or(std::vector<Draft>{}))
        for (const Chapter& chapter : draft.chapters.value_or(std::vector<Chapter>{}))
          for (const Scene& scene : chapter.scenes.value_or(std::vector<Scene>{})) scenes.push_back(scene.id);
    ProjectExportInput input;
    for (std::size_t i = 0; i < scenes.size(); ++i) {
      QCoro::Task<std::optional<QString>> reading = client->projects.getSceneContent(scenes[i]);
      input.sceneContents[scenes[i]] = co_await std::move(reading);
      // `i + 1` counts the scenes already loaded, so three scenes show 1 / 3, 2 / 3 and 3 / 3.
      if (open()) self->status(QStringLiteral("Loading scene content (%1 / %2)…").arg(i + 1).arg(scenes.size()));
    }
    if (!open()) co_return;
    self->status(QStringLiteral("Loading world & planning…"));
    // The seven lists are asked for together; each task runs from its call on.
    auto nodes = client->world.getAllNodes(project.id);
    auto folders = client->planningFolder.getFoldersForProject(project.id);
    auto mindMaps = client->mindMap.getMindMapsForProject(project.id);
    auto boards = client->researchBoard.getResearchBoardsForProject(project.id);
    auto timelines = client->timeline.getTimelinesForProject(project.id);
    auto plots = client->plot.getPlotsForProject(project.id);
    auto notes = client->note.getNotesForProject(project.id);
    // These awaits only collect answers already under way, so the wait is about that of the
    // slowest list, not the sum. The first failure met in this order ends the export.
    input.worldNodes = co_await std::move(nodes);
    input.planningFolders = co_await std::move(folders);
    input.mindMaps = co_await std::move(mindMaps);
    input.researchBoards = co_await std::move(boards);
    input.timelines = co_await std::move(timelines);
    input.plots = co_await std::move(plots);
    input.notes = co_await std::move(notes);
    if (!open()) co_return;
    self->status(QStringLiteral("Building archive…"));
    // Copied, not moved, because project.name is still needed for the file name and the event.
    input.project = project;
    // Built on a worker; its progress lines come back to the window's thread.
    const QPointer<ProjectExportDialog> target = self;
    // The worker owns `input` outright, so closing the dialog cannot take data away from a running
    // build.
    QFuture<Built> building = QtConcurrent::run([input = std::move(input), target]() -> Built {
      try {
        return {ProjectExportGenerator::generate(input,
                                                 [target](const QString& line) {
                                                   // Posting to qApp runs the inner lambda on the
                                                   // application's thread, where widgets are destroyed,
                                                   // so the dialog cannot vanish between the null test
                                                   // and the status() call.
                                                   QMetaObject::invokeMethod(
                                                       qApp, [target, line] { if (target) target->status(line); },
                                                       Qt::QueuedConnection);
                                                 }),
                {}};
      } catch (...) {
        // A Qt future passes only QException types through unchanged, so any failure is turned
        // into text here, on the worker.
        return {std::nullopt, describeException(std::current_exception())};
      }
    });
    const Built built = co_await building;
    if (!built.bytes) throw Error(built.error);
    if (!open()) co_return;

    // A title with nothing usable in a file name falls back to "Project.zip".
    QString safe = fileNameSafeTitle(project.name);
    if (safe.isEmpty()) safe = QStringLiteral("Project");
    const QString fileName = safe + QStringLiteral(".zip");
    const std::shared_ptr<FilePicker> picker = ref->read(filePickerProvider);
    QCoro::Task<QString> saving = picker->saveFile(self, QStringLiteral("Save Project Export"), fileName, QStringLiteral("zip"));
    const QString path = co_await std::move(saving);
    if (!open()) co_return;
    // An empty path means the picker was dismissed. That is no error: control falls through to the
    // reset at the end and the archive is discarded.
    if (!path.isEmpty()) {
      // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
      // open, a short write or a failed commit leaves an existing file at that path as it was.
      QSaveFile file(path);
      if (!file.open(QIODevice::WriteOnly) || file.write(*built.bytes) != built.bytes->size() || !file.commit())
        throw Error(file.errorString());
      if (!open()) co_return;
      // Fired only after commit() has succeeded, so listeners never hear of an archive that is not
      // on disk.
      AppEvent::fire(*ref, std::make_shared<ProjectFolderExportedEvent>(project.name));
      self->closeWith(QVariant(true));
      if (window)
        SnackBarHost::showMessage(window, QStringLiteral("Exported \"%1\" successfully.").arg(QFileInfo(path).fileName()));
      co_return;
    }
  } catch (...) {
    // Once the dialog is closed there is nowhere to show the failure, so it is dropped.
    if (!open()) co_return;
    self->m_exporting = false;
    self->m_progress->setStatus(std::nullopt);
    self->render();
    SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Export failed: "), std::current_exception()),
                              SnackBarHost::kDefaultDuration, QStringLiteral("error"));
    co_return;
  }
  // Reached only when no path was chosen. `self` was checked right after the picker and nothing
  // has been awaited since.
  self->m_exporting = false;
  self->m_progress->setStatus(std::nullopt);
  self->render();
}

// Caps the height at 420 + 150 = 570 and leaves the width alone: a window 900 high is treated as
// 570, one 400 high stays 400.
void ProjectExportDialog::fitTo(const QSize& window) {
  QuorvantaDialog::fitTo(QSize(window.width(), qMin(window.height(), project_export_dialog::kMaxBodyHeight + 150)));
}

// The dialog's result is discarded; callers learn only that it has closed. Without an anchor no
// dialog is created.
QCoro::Task<void> ProjectExportDialog::show(QWidget* anchor, state::SharedRef ref, std::optional<Project> project) {
  if (!anchor) co_return;
  QCoro::Task<std::optional<QVariant>> shown =
      showOverlayDialog(anchor, new ProjectExportDialog(std::move(ref), std::move(project)));
  co_await std::move(shown);
}

// The flow is returned as its interface type, so code reading the provider can open this dialog
// without depending on it.
state::Override projectExportFlowOverride() {
  return projectExportFlowProvider.overrideWith([](state::Ref& ref) -> std::shared_ptr<ProjectExportFlow> {
    return std::make_shared<project_export_dialog::DialogProjectExportFlow>(ref.root());
  });
}

}  // namespace qv
