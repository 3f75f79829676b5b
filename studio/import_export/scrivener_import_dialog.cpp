/*
 * Leads the user through a Scrivener import in three phases held in m_phase: pick a folder or ZIP,
 * preview what was found, then import. A pick loads the project and hands it to applyLoad, which
 * builds the preview once and moves on; the Import button starts the run, whose end closes the
 * dialog or, on an exception, brings the preview back. After a phase or text change, refresh
 * derives visibility and button state from the phase and has the card laid out again. The
 * coroutines are static and hold the dialog through a QPointer, because it can be destroyed while
 * they wait.
 */
#include "studio/import_export/scrivener_import_dialog.h"

#include "platform/async/user_action.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/elided_label.h"
#include "studio/components/file_pick.h"
#include "studio/components/snack_bar_host.h"
#include "studio/import_export/import_export_looks.h"
#include "studio/import_export/import_findings_view.h"
#include "studio/import_export/import_loading.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace scrivener_import_dialog {
namespace {

constexpr int kWidth = 520;
constexpr int kMaxBodyHeight = 520;
constexpr int kMaxChapterListHeight = 180;

// The pixmap is made for the parent's device pixel ratio, so the parent must be given.
QLabel* iconLabel(const Theme& theme, const QString& icon, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(materialIconPixmap(icon, theme.softInk, 18, IconStyle::outlined, parent->devicePixelRatioF()));
  return label;
}

// The style is bound to the object name, so the background applies to the line itself and does not
// spread by type to other frames.
QWidget* divider(const Theme& theme, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setObjectName(QStringLiteral("importDivider"));
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("QFrame#importDivider { background: %1; }").arg(cssColor(theme.ink, 0.08)));
  return line;
}

}  // namespace
}  // namespace scrivener_import_dialog

// The buttons are needed twice, in the list given to the base class and as members, so they are
// made before the main constructor runs and passed in. No dialog exists yet at that point, hence
// the empty callbacks; the constructor connects the real ones.
ScrivenerImportDialog::Actions ScrivenerImportDialog::makeActions() {
  return {QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
          QuorvantaDialog::actionButton(QStringLiteral("Import"), [] {}, true)};
}

ScrivenerImportDialog::ScrivenerImportDialog(state::SharedRef ref, QWidget* parent)
    : ScrivenerImportDialog(std::move(ref), makeActions(), parent) {}

// The base class is initialised before m_ref, so it can still use ref, which is moved only
// afterwards. Moving it earlier would hand the base an emptied reference.
ScrivenerImportDialog::ScrivenerImportDialog(state::SharedRef ref, Actions actions, QWidget* parent)
    : QuorvantaDialog(*ref, QStringLiteral("Import from Scrivener"), new QWidget,
                      std::vector<QWidget*>{actions.cancel, actions.import}, scrivener_import_dialog::kWidth, parent),
      m_ref(std::move(ref)),
      m_cancel(actions.cancel),
      m_import(actions.import) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("scrivenerImportDialog"));
  setDismissible(false);
  // Drops whatever is connected to the buttons' signals, the empty callbacks included. This has to
  // come before the connects below, which it would otherwise remove as well.
  m_cancel->disconnect();
  m_import->disconnect();
  m_cancel->setObjectName(QStringLiteral("importCancel"));
  m_import->setObjectName(QStringLiteral("importConfirm"));
  connect(m_cancel, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  connect(m_import, &QPushButton::clicked, this, &ScrivenerImportDialog::startImport);

  // The order in this column matters: the pick view is at index 0 and the progress view at index
  // 1, and buildPreview later inserts the preview between them by index.
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_pickView = new QWidget(content());
  auto* pick = new QVBoxLayout(m_pickView);
  pick->setContentsMargins(0, 0, 0, 0);
  pick->setSpacing(16);
  auto* intro = new QLabel(QStringLiteral("Pick your Scrivener project — either the .scriv folder directly, or a ZIP "
                                          "export (File → Back Up → Back Up To…)."),
                           m_pickView);
  intro->setWordWrap(true);
  intro->setProperty("textRole", QStringLiteral("bodyMedium"));
  pick->addWidget(intro);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch(1);
  m_pickFolder = outlinedPickButton(theme, QStringLiteral("folder_open"), QStringLiteral("Pick .scriv Folder"), m_pickView);
  m_pickFolder->setObjectName(QStringLiteral("pickScrivFolder"));
  m_pickZip = outlinedPickButton(theme, QStringLiteral("folder_zip"), QStringLiteral("Choose ZIP File"), m_pickView);
  m_pickZip->setObjectName(QStringLiteral("pickScrivZip"));
  buttons->addWidget(m_pickFolder);
  buttons->addWidget(m_pickZip);
  buttons->addStretch(1);
  pick->addLayout(buttons);
  m_errorBox = new ImportErrorBox(m_pickView);
  pick->addWidget(m_errorBox);
  column->addWidget(m_pickView);
  connect(m_pickFolder, &QPushButton::clicked, this, [this] { _pick(this, true); });
  connect(m_pickZip, &QPushButton::clicked, this, [this] { _pick(this, false); });

  // The two texts outlive the preview's rebuilds; the preview places them.
  m_bookTitle = new QLineEdit(content());
  // The field has a parent but no layout yet, so without hiding it would appear loose over the
  // pick view. buildPreview shows it once it is placed; the draft name is handled the same way.
  m_bookTitle->hide();
  m_bookTitle->setObjectName(QStringLiteral("scrivenerBookTitle"));
  QuorvantaDialog::inputDecoration(*m_ref, m_bookTitle, QStringLiteral("Book Title"), QStringLiteral("Enter a title for the imported book"),
                                   materialIcon(QStringLiteral("menu_book"), theme.softInk, 20, IconStyle::outlined));
  m_draftName = new QLineEdit(QStringLiteral("Draft 1"), content());
  m_draftName->hide();
  m_draftName->setObjectName(QStringLiteral("scrivenerDraftName"));
  QuorvantaDialog::inputDecoration(*m_ref, m_draftName, QStringLiteral("Draft Name"), QStringLiteral("e.g. Draft 1"),
                                   materialIcon(QStringLiteral("history"), theme.softInk, 20, IconStyle::outlined));
  // Each edit runs refresh, which turns Import on or off as a name becomes filled or blank.
  connect(m_bookTitle, &QLineEdit::textChanged, this, &ScrivenerImportDialog::refresh);
  connect(m_draftName, &QLineEdit::textChanged, this, &ScrivenerImportDialog::refresh);

  m_progress = new ImportProgressView(theme, content());
  m_progress->hide();
  column->addWidget(m_progress);
  // Must come last, since refresh touches the pick view, the progress view, both buttons and both
  // text fields.
  refresh();
}

// The picker is kept in a local shared pointer, so it lives as long as this coroutine even if the
// dialog goes away meanwhile. The folder branch yields one path; the file branch yields a list, of
// which the first is used.
QCoro::Task<void> ScrivenerImportDialog::_pick(QPointer<ScrivenerImportDialog> self, bool folder) {
  const std::shared_ptr<FilePicker> picker = self->m_ref->read(filePickerProvider);
  QString path;
  if (folder) {
    QCoro::Task<QString> picking = picker->openFolder(self, QStringLiteral("Select .scriv Folder"));
    path = co_await std::move(picking);
  } else {
    QCoro::Task<QStringList> picking = picker->openPaths(self, QStringLiteral("Select Scrivener Project"),
                                                         {QStringLiteral("zip"), QStringLiteral("scriv")}, false);
    const QStringList paths = co_await std::move(picking);
    if (!paths.isEmpty()) path = paths.first();
  }
  // While the picker was open the dialog may have been destroyed or closed, and an empty path
  // means nothing was picked. In each case there is nothing to load.
  if (!self || self->isFinished() || path.isEmpty()) co_return;
  QCoro::Task<ScrivenerLoad> loading = loadScrivener(path);
  ScrivenerLoad load = co_await std::move(loading);
  // Only the dialog's existence is tested here; applyLoad itself turns away a finished dialog.
  if (self) self->applyLoad(std::move(load));
}

// A load that arrives late, after the dialog has closed or another pick has already led to the
// preview, is dropped. This is also what keeps buildPreview to a single run.
void ScrivenerImportDialog::applyLoad(ScrivenerLoad load) {
  if (isFinished() || m_phase != Phase::pick) return;
  m_errorBox->setMessage(load.error);
  refit();
  // Without a project the phase stays at pick, with the load's error in the box, and the user can
  // pick again.
  if (!load.project) return;
  m_project = std::move(load.project);
  // Setting the title can trigger refresh through textChanged while the phase is still pick and no
  // preview exists, which is why refresh tests m_preview.
  m_bookTitle->setText(m_project->title);
  // The preview is built before the phase changes, so the refresh that follows has a widget to
  // show.
  buildPreview();
  m_phase = Phase::preview;
  refresh();
}

// Words are given as an approximate, compact figure; a project whose scenes hold no words reads
// "no content" instead of a zero.
QString ScrivenerImportDialog::statistics() const {
  if (!m_project) return {};
  const int words = scrivenerTotalWords(*m_project);
  return countOf(int(m_project->chapters.size()), QStringLiteral("chapter")) + QStringLiteral(" · ") +
         countOf(scrivenerTotalScenes(*m_project), QStringLiteral("scene")) + QStringLiteral(" · ") +
         (words < 1 ? QStringLiteral("no content") : u'~' + compactCount(words) + QStringLiteral(" words"));
}

// Needs m_project, and the title already set. Adding the two text fields to this column moves them
// from the content widget into the preview, and they keep their text and connections.
void ScrivenerImportDialog::buildPreview() {
  const Theme& theme = themeOf(m_ref);
  using namespace scrivener_import_dialog;
  m_preview = new QWidget(content());
  m_preview->setObjectName(QStringLiteral("scrivenerPreview"));
  auto* column = new QVBoxLayout(m_preview);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(dialogFieldLabel(theme, QStringLiteral("Book Title"), m_preview));
  column->addWidget(m_bookTitle);
  m_bookTitle->show();
  column->addSpacing(4);
  column->addWidget(dialogFieldLabel(theme, QStringLiteral("Draft Name"), m_preview));
  column->addWidget(m_draftName);
  m_draftName->show();
  column->addSpacing(6);
  column->addWidget(new DialogSectionLabel(theme, QStringLiteral("PREVIEW"), m_preview));

  // Created without a parent because the scroll area takes ownership in setWidget.
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 6, 0);
  rows->setSpacing(0);
  for (std::size_t i = 0; i < m_project->chapters.size(); ++i) {
    const ScrivenerChapter& chapter = m_project->chapters[i];
    if (i > 0) rows->addWidget(divider(theme, list));
    auto* row = new QWidget(list);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(10);
    line->addWidget(iconLabel(theme, QStringLiteral("list"), row));
    line->addWidget(new ElidedLabel(chapter.title, 1, row), 1);
    auto* scenes = new QLabel(countOf(int(chapter.scenes.size()), QStringLiteral("scene")), row);
    scenes->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.softInk)).arg(theme.scaled(12)));
    line->addWidget(scenes);
    rows->addWidget(row);
  }
  rows->addStretch(1);
  auto* scroll = new QScrollArea(m_preview);
  scroll->setObjectName(QStringLiteral("scrivenerChapterList"));
  scroll->setWidget(list);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMaximumHeight(kMaxChapterListHeight);
  // A short list gets exactly the height it needs and a long one stops at the maximum: a hint of
  // 90 gives 90, a hint of 400 gives 180. The hint is meaningful only after the rows have been
  // added.
  scroll->setMinimumHeight(std::min(kMaxChapterListHeight, list->sizeHint().height()));
  column->addWidget(scroll);
  auto* stats = new QLabel(statistics(), m_preview);
  stats->setObjectName(QStringLiteral("scrivenerStatistics"));
  stats->setProperty("textRole", QStringLiteral("bodyMedium"));
  column->addWidget(stats);
  // What cannot come in is told next to what will, before the choice of extras.
  m_findingsView = new ImportFindingsView(theme, m_preview);
  m_findingsView->setFindings(m_project->findings);
  column->addSpacing(m_project->findings.isEmpty() ? 0 : 6);
  column->addWidget(m_findingsView);

  // A checkbox is made only when the project has something of that kind. Otherwise its pointer
  // stays null, which startImport reads as "include"; the import then finds an empty list and does
  // nothing for it.
  const int pages = int(m_project->frontMatter.size());
  const int research = int(m_project->research.size());
  if (pages > 0 || research > 0) {
    column->addSpacing(6);
    column->addWidget(new DialogSectionLabel(theme, QStringLiteral("ALSO IMPORT"), m_preview));
    if (pages > 0) {
      auto* row = new CheckRow(theme, QStringLiteral("auto_stories"), QStringLiteral("Front matter"),
                                      countOf(pages, QStringLiteral("page")) + QStringLiteral(" (title page, copyright, …)"),
                                      m_preview);
      m_frontMatter = row->box();
      m_frontMatter->setObjectName(QStringLiteral("includeFrontMatter"));
      column->addWidget(row);
    }
    if (research > 0) {
      auto* row = new CheckRow(theme, QStringLiteral("grid_view"), QStringLiteral("Research"),
                                      countOf(research, QStringLiteral("document")) +
                                          QStringLiteral(" as notes on a new research board"),
                                      m_preview);
      m_research = row->box();
      m_research->setObjectName(QStringLiteral("includeResearch"));
      column->addWidget(row);
    }
  }
  // Index 1 is the place after the pick view and before the progress view. The cast relies on the
  // constructor having given the content widget a QVBoxLayout.
  qobject_cast<QVBoxLayout*>(content()->layout())->insertWidget(1, m_preview);
}

void ScrivenerImportDialog::refresh() {
  m_pickView->setVisible(m_phase == Phase::pick);
  if (m_preview) m_preview->setVisible(m_phase == Phase::preview);
  m_progress->setVisible(m_phase == Phase::importing);
  // During the import neither button is visible, as Import belongs to the preview alone.
  m_cancel->setVisible(m_phase != Phase::importing);
  m_import->setVisible(m_phase == Phase::preview);
  // Names are trimmed before the test, so a title of spaces alone leaves the button disabled.
  m_import->setEnabled(m_phase == Phase::preview && !m_bookTitle->text().trimmed().isEmpty() &&
                       !m_draftName->text().trimmed().isEmpty());
  refit();
}

void ScrivenerImportDialog::startImport() {
  // Once the phase is importing, a second click or call ends here, so one dialog does not run two
  // imports at a time.
  if (!m_project || m_phase != Phase::preview) return;
  const auto& loaded = m_ref->read(initialLoadProvider);
  // There are two ways to have no project: the initial load has no value, or its value is itself
  // none. Both end in the same message, and the preview stays open.
  const std::optional<Project> project = loaded.hasValue() ? *loaded.value : std::nullopt;
  if (!project) {
    SnackBarHost::showMessage(this, QStringLiteral("No active project found. Please select a project first."),
                              std::chrono::milliseconds(4000));
    return;
  }
  // A missing checkbox counts as ticked. The names are trimmed as in refresh, and the test below
  // repeats its rule for calls that do not come from the button.
  ScrivenerImportOptions options{m_bookTitle->text().trimmed(), m_draftName->text().trimmed(),
                                 !m_frontMatter || m_frontMatter->isChecked(), !m_research || m_research->isChecked()};
  if (options.bookTitle.isEmpty() || options.draftName.isEmpty()) return;
  m_phase = Phase::importing;
  m_progress->setStatus(QStringLiteral("Creating book…"));
  refresh();
  // The project is passed as a copy. The run consumes its own, and m_project stays whole for
  // another attempt if the import throws.
  _import(this, m_ref, *project, *m_project, std::move(options));
}

QCoro::Task<void> ScrivenerImportDialog::_import(QPointer<ScrivenerImportDialog> self, state::SharedRef ref, Project project,
                                                 ScrivenerProject scrivener, ScrivenerImportOptions options) {
  // Taken before the first wait, because the success message is shown after the dialog has closed
  // and must not depend on it.
  const QPointer<QWidget> window = self->window();
  std::optional<ScrivenerImportReport> report;
  try {
    QCoro::Task<std::optional<ScrivenerImportReport>> running = ScrivenerImport::run(
        ref, std::move(project), std::move(scrivener), std::move(options),
        [self](const QString& status) {
          if (self) self->m_progress->setStatus(status);
        },
        [self] { return self && !self->isFinished(); });
    report = co_await std::move(running);
  } catch (...) {
    if (!self || self->isFinished()) co_return;
    // Back to the preview with the user's entries and choices intact, so Import can be pressed
    // again. The phase is set before refresh, which reads it.
    self->m_phase = Phase::preview;
    self->m_progress->setStatus(std::nullopt);
    self->refresh();
    SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Import failed: "), std::current_exception()),
                              SnackBarHost::kDefaultDuration, QStringLiteral("error"));
    co_return;
  }
  // An empty report means the run stopped because the dialog was closed, so no summary is shown.
  if (!report || !self || self->isFinished()) co_return;
  // Closes first and then speaks through the window, which has its own guard because it may have
  // gone away during the import.
  self->closeWith(QVariant(true));
  if (window) SnackBarHost::showMessage(window, scrivenerImportSummary(*report), scrivenerImportSummaryDuration(*report));
}

// The card follows its content as the views change.
void ScrivenerImportDialog::refit() {
  // The constructor gets here through refresh, when the parent need not be a dialog host; the cast
  // then gives null and nothing happens. With another dialog on top the layout is left alone too.
  if (auto* host = qobject_cast<DialogHost*>(parentWidget()); host && host->topDialog() == this) host->relayout();
}

// Caps the height offered to the base class at 520 + 150 = 670: a window 900 high is treated as
// 670, one 600 high stays 600. The width passes through unchanged.
void ScrivenerImportDialog::fitTo(const QSize& window) {
  QuorvantaDialog::fitTo(QSize(window.width(), qMin(window.height(), scrivener_import_dialog::kMaxBodyHeight + 150)));
}

// Completes when the dialog closes and drops its result, so a caller cannot tell an import from a
// cancel. Without an anchor it ends at once and no dialog is created.
QCoro::Task<void> ScrivenerImportDialog::show(QWidget* anchor, state::SharedRef ref) {
  if (!anchor) co_return;
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, new ScrivenerImportDialog(std::move(ref)));
  co_await std::move(shown);
}

}  // namespace qv
