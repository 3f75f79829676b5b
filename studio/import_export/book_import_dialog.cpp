/*
 * Carries an import through three phases kept in m_phase: pick, configure and importing. A
 * format's pick view hands its parsed sections to applyLoad, which builds the review and moves on;
 * startImport then copies the sections and the destination into the coroutine _import, which
 * closes the dialog on success or returns it to the review on failure. The user's choices go into
 * m_sections, m_book and m_draft first, and refresh then redraws the widgets from that state.
 * Books and drafts are matched by id, not by position, because their menus are refilled while the
 * review is open.
 */
#include "studio/import_export/book_import_dialog.h"

#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/elided_label.h"
#include "studio/components/file_pick.h"
#include "studio/components/snack_bar_host.h"
#include "studio/import_export/import_export_looks.h"
#include "studio/import_export/import_findings_view.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace book_import_dialog {
namespace {

constexpr int kWidth = 580;
constexpr int kMaxBodyHeight = 540;
constexpr int kMaxListHeight = 240;
// Fixed caption width, so the "Book" and "Draft" fields start at the same x.
constexpr int kLabelColumn = 52;

// The order of the entries in each row's kind menu. A menu index is used directly as an index into
// this array, so both must keep the same order.
const std::array<SectionKind, 3> kKinds{SectionKind::chapter, SectionKind::scene, SectionKind::ignore};

QString kindLabel(SectionKind kind) {
  switch (kind) {
    case SectionKind::chapter: return QStringLiteral("Chapter");
    case SectionKind::scene: return QStringLiteral("Scene");
    case SectionKind::ignore: return QStringLiteral("Ignore");
  }
  return {};
}

QColor kindColor(const Theme& theme, SectionKind kind) {
  switch (kind) {
    case SectionKind::chapter: return theme.accent;
    case SectionKind::scene: return QColor::fromRgba(0xFF5C8A64u);
    case SectionKind::ignore: return QColor::fromRgba(0xFF9698B4u);
  }
  // An invalid colour, for a kind the switch does not list.
  return {};
}

// Inverse of indexing kKinds: scene gives 1, ignore gives 2. A kind that is not in the array falls
// back to 0, the chapter entry.
int kindIndex(SectionKind kind) {
  for (std::size_t i = 0; i < kKinds.size(); ++i)
    if (kKinds[i] == kind) return int(i);
  return 0;
}

// Derives text, fill (10 % opacity) and border (35 %) from the one colour of the kind. The first
// arg call fills %1 to %3, which leaves %4 for the font size. It has to run again whenever the
// kind changes, as the style sheet holds fixed colours.
void paintKindChoice(const Theme& theme, QComboBox* choice, SectionKind kind) {
  const QColor color = kindColor(theme, kind);
  choice->setStyleSheet(QStringLiteral("QComboBox { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                                       " padding: 2px 8px; font-weight: 700; font-size: %4px; }")
                            .arg(cssColor(color), cssColor(color, 0.10), cssColor(color, 0.35))
                            .arg(theme.scaled(12)));
}

QLabel* wordCountLabel(const Theme& theme, int words, QWidget* parent) {
  auto* label = new QLabel(compactCount(words) + u'w', parent);
  // The style sheet below selects by this name, so the two must change together.
  label->setObjectName(QStringLiteral("importSectionWords"));
  label->setStyleSheet(QStringLiteral("QLabel#importSectionWords { color: %1; font-size: %2px; }")
                           .arg(cssColor(theme.softInk, 0.7))
                           .arg(theme.scaled(11)));
  return label;
}

QWidget* divider(const Theme& theme, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setObjectName(QStringLiteral("importDivider"));
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("QFrame#importDivider { background: %1; }").arg(cssColor(theme.ink, 0.08)));
  return line;
}

// Puts a caption beside `field`, which takes the remaining width. Adding the field to the layout
// makes the new row its parent, so the row owns it from then on.
QWidget* labelledRow(const Theme& theme, const QString& label, QWidget* field, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  QLabel* caption = dialogFieldLabel(theme, label, row);
  caption->setFixedWidth(kLabelColumn);
  layout->addWidget(caption);
  layout->addWidget(field, 1);
  return row;
}

}  // namespace
}  // namespace book_import_dialog

// Static, because the base constructor needs the finished buttons before any member of this class
// exists. The handlers are empty; the constructor connects the real ones.
BookImportDialog::Actions BookImportDialog::makeActions() {
  return {QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
          QuorvantaDialog::actionButton(QStringLiteral("Import"), [] {}, true)};
}

// The base class is built before the members, so `*ref` is still valid there, and `ref` is moved
// into m_ref only afterwards. The body column holds the pick view at index 0 and the progress view
// after it; the review is inserted between them later.
BookImportDialog::BookImportDialog(state::SharedRef ref, QString title, ImportFormat format, Actions actions,
                                   QWidget* parent)
    : QuorvantaDialog(*ref, std::move(title), new QWidget, std::vector<QWidget*>{actions.cancel, actions.import},
                      book_import_dialog::kWidth, parent),
      m_ref(std::move(ref)),
      m_format(format),
      m_cancel(actions.cancel),
      m_import(actions.import) {
  setDismissible(false);
  // Drops every connection made on the buttons so far, leaving the two connected below as their
  // click handling. It must stay ahead of those connect calls, or it would remove them as well.
  m_cancel->disconnect();
  m_import->disconnect();
  m_cancel->setObjectName(QStringLiteral("importCancel"));
  m_import->setObjectName(QStringLiteral("importConfirm"));
  connect(m_cancel, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  connect(m_import, &QPushButton::clicked, this, &BookImportDialog::startImport);

  const Theme& theme = themeOf(m_ref);
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_pickView = new QWidget(content());
  m_pickColumn = new QVBoxLayout(m_pickView);
  m_pickColumn->setContentsMargins(0, 0, 0, 0);
  m_pickColumn->setSpacing(16);
  m_errorBox = new ImportErrorBox(m_pickView);
  column->addWidget(m_pickView);
  m_progress = new ImportProgressView(theme, content());
  m_progress->hide();
  column->addWidget(m_progress);
  // Sets the visibility for the pick phase. The progress view must exist by now, while the review
  // may still be null.
  refresh();
}

// To be called once the format has added its own widgets: the error box goes to the end of the
// column as it stands at that moment.
void BookImportDialog::finishPickView() { m_pickColumn->addWidget(m_errorBox); }

std::shared_ptr<FilePicker> BookImportDialog::picker() const { return m_ref->read(filePickerProvider); }

void BookImportDialog::applyLoad(std::vector<ImportSection> sections, std::optional<QString> error,
                                 std::optional<QString> bookTitle, ImportFindings findings) {
  // A load can finish late. Its result is dropped once the dialog is finished or has left the pick
  // phase, so the review is not built a second time over the first.
  if (isFinished() || m_phase != Phase::pick) return;
  m_error = std::move(error);
  // Also runs without an error, which clears the message of an earlier failed load.
  m_errorBox->setMessage(m_error);
  refit();
  // Without sections the pick view stays, so another file can be tried.
  if (sections.empty()) return;
  m_sections = std::move(sections);
  m_findings = std::move(findings);
  // Reads m_sections and m_findings, so both are set before it. It also creates m_bookTitle, so
  // the suggested title can only be filled in after it.
  buildConfigureView();
  if (bookTitle) m_bookTitle->setText(*bookTitle);
  m_phase = Phase::configure;
  refresh();
}

QString BookImportDialog::sectionsHeader() const {
  int chapters = 0, scenes = 0, ignored = 0;
  for (const ImportSection& s : m_sections) {
    if (s.kind == SectionKind::chapter) ++chapters;
    else if (s.kind == SectionKind::scene) ++scenes;
    else ++ignored;
  }
  // The ignored count is added only when it is above zero, while chapters and scenes show even at
  // zero. Sections of kind chapter, scene, scene, ignore give 1 chapter, 2 scenes and "1 ignored".
  QString text = QStringLiteral("SECTIONS  ·  ") + countOf(chapters, QStringLiteral("chapter")) + QStringLiteral("  ") +
                 countOf(scenes, QStringLiteral("scene"));
  if (ignored > 0) text += QStringLiteral("  %1 ignored").arg(ignored);
  return text;
}

void BookImportDialog::setKind(std::size_t row, SectionKind kind) {
  // Kinds can change only during the review: the import works on a copy of the sections, so a
  // later change would not reach it.
  if (row >= m_sections.size() || m_phase != Phase::configure) return;
  m_sections[row].kind = kind;
  refresh();
}

// Creates one row per section and records its menu and title in m_kindChoices and m_titles. Both
// run parallel to m_sections, and renderConfigure indexes all three with the same number, so
// sections must not be added, removed or reordered afterwards.
void BookImportDialog::buildConfigureView() {
  const Theme& theme = themeOf(m_ref);
  using namespace book_import_dialog;
  m_configure = new QWidget(content());
  m_configure->setObjectName(QStringLiteral("importConfigureView"));
  auto* column = new QVBoxLayout(m_configure);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  m_sectionsLabel = new DialogSectionLabel(theme, QString(), m_configure);
  column->addWidget(m_sectionsLabel);

  // Has no parent yet; the scroll area takes ownership in setWidget.
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("importSectionList"));
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 6, 0);
  rows->setSpacing(0);
  for (std::size_t i = 0; i < m_sections.size(); ++i) {
    const ImportSection& section = m_sections[i];
    if (i > 0) rows->addWidget(divider(theme, list));
    auto* row = new QWidget(list);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(10);
    auto* kind = new QComboBox(row);
    kind->setObjectName(QStringLiteral("importKind-%1").arg(i));
    kind->setAccessibleName(QStringLiteral("Kind of %1").arg(section.title));
    for (SectionKind k : kKinds) {
      kind->addItem(kindLabel(k));
      kind->setItemData(kind->count() - 1, kindColor(theme, k), Qt::ForegroundRole);
    }
    // `activated` fires for the user's choices and not for setCurrentIndex, so refresh can set the
    // menus without coming back here. `i` is captured by value and stays the row's index into
    // m_sections.
    connect(kind, &QComboBox::activated, this, [this, i](int index) {
      if (index >= 0 && index < int(kKinds.size())) setKind(i, kKinds[std::size_t(index)]);
    });
    line->addWidget(kind);
    auto* title = new ElidedLabel(section.title, 1, row);
    title->setObjectName(QStringLiteral("importSectionTitle"));
    line->addWidget(title, 1);
    // A count of 0, the default of the field, shows no label instead of a zero.
    if (section.wordCount > 0) line->addWidget(wordCountLabel(theme, section.wordCount, row));
    rows->addWidget(row);
    m_kindChoices.push_back(kind);
    m_titles.push_back(title);
  }
  rows->addStretch(1);
  auto* scroll = new QScrollArea(m_configure);
  scroll->setObjectName(QStringLiteral("importSectionScroll"));
  scroll->setWidget(list);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMaximumHeight(kMaxListHeight);
  // Measured as the rows will be drawn (their style sheets' fonts applied). Rows that all fit show no
  // scroll bar: one shown while the dialog is first laid out would stay over the word counts until
  // the list is laid out again.
  list->ensurePolished();
  for (QWidget* child : list->findChildren<QWidget*>()) child->ensurePolished();
  // Throws away the layout's cached sizes, so that sizeHint below is worked out with the fonts
  // just applied.
  rows->invalidate();
  const int listHeight = list->sizeHint().height();
  // A list of 130 px gets a minimum of 130 and no scroll bar. One of 300 px gets 240, which is
  // also the maximum, and keeps the default bar policy so the rest can be scrolled to.
  scroll->setMinimumHeight(std::min(kMaxListHeight, listHeight));
  if (listHeight <= kMaxListHeight) scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(scroll);

  m_findingsView = new ImportFindingsView(theme, m_configure);
  m_findingsView->setFindings(m_findings);
  column->addWidget(m_findingsView);

  column->addSpacing(6);
  column->addWidget(new DialogSectionLabel(theme, QStringLiteral("DESTINATION"), m_configure));

  m_bookChoice = new QComboBox(m_configure);
  m_bookChoice->setObjectName(QStringLiteral("importBookChoice"));
  m_bookChoice->setAccessibleName(QStringLiteral("Book"));
  connect(m_bookChoice, &QComboBox::activated, this, &BookImportDialog::chooseBook);
  column->addWidget(labelledRow(theme, QStringLiteral("Book"), m_bookChoice, m_configure));
  // The same default texts as in ImportDestination, here so that the user can edit them.
  m_bookTitle = new QLineEdit(QStringLiteral("My Book"), m_configure);
  m_bookTitle->setObjectName(QStringLiteral("importBookTitle"));
  QuorvantaDialog::inputDecoration(*m_ref, m_bookTitle, QStringLiteral("Book title"), QStringLiteral("Book title"),
                                   materialIcon(QStringLiteral("menu_book"), theme.softInk, 20, IconStyle::outlined));
  column->addWidget(m_bookTitle);

  m_draftChoice = new QComboBox(m_configure);
  m_draftChoice->setObjectName(QStringLiteral("importDraftChoice"));
  m_draftChoice->setAccessibleName(QStringLiteral("Draft"));
  connect(m_draftChoice, &QComboBox::activated, this, &BookImportDialog::chooseDraft);
  column->addWidget(labelledRow(theme, QStringLiteral("Draft"), m_draftChoice, m_configure));
  m_draftName = new QLineEdit(QStringLiteral("Draft 1"), m_configure);
  m_draftName->setObjectName(QStringLiteral("importDraftName"));
  QuorvantaDialog::inputDecoration(*m_ref, m_draftName, QStringLiteral("Draft name"), QStringLiteral("Draft name (e.g. Draft 1)"),
                                   materialIcon(QStringLiteral("history"), theme.softInk, 20, IconStyle::outlined));
  column->addWidget(m_draftName);

  // Index 1 lies between the pick view at 0 and the progress view, which moves to 2.
  qobject_cast<QVBoxLayout*>(content()->layout())->insertWidget(1, m_configure);
  // The watcher must be assigned before renderBooks runs, since that method reads through
  // m_watcher. The direct call fills the menu the first time; the callback fills it again later.
  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { renderBooks(); });
  renderBooks();
}

// The books of the current project as it is loaded now; the chosen book stays chosen across reloads
// while it is still there.
void BookImportDialog::renderBooks() {
  const auto& loaded = m_watcher->watch(initialLoadProvider);
  const std::optional<Project> project = loaded.hasValue() ? *loaded.value : std::nullopt;
  // With no loaded project, or one without a book list, the menu offers just "New book…".
  m_books = project && project->books ? *project->books : std::vector<Book>{};
  m_bookChoice->clear();
  m_bookChoice->addItem(QStringLiteral("New book…"));
  QFont italic = m_bookChoice->font();
  italic.setItalic(true);
  m_bookChoice->setItemData(0, italic, Qt::FontRole);
  int current = 0;
  for (const Book& book : m_books) {
    m_bookChoice->addItem(book.title);
    if (m_book && m_book->id == book.id) {
      current = m_bookChoice->count() - 1;
      // Takes the reloaded copy, so the draft menu is filled from the book's current drafts and
      // not from those at the time it was chosen.
      m_book = book;
    }
  }
  // Index 0 is "New book…", so a current of 0 with a book still chosen means that book is gone.
  // Its draft cannot outlive it.
  if (current == 0 && m_book) {
    m_book.reset();
    m_draft.reset();
  }
  m_bookChoice->setCurrentIndex(current);
  refresh();
}

// Entry 0 is "New book…", so index 2 picks m_books[1], and index 0 or one out of range means a new
// book. The chosen draft belonged to the previous book and is cleared.
void BookImportDialog::chooseBook(int index) {
  m_book = index >= 1 && index <= int(m_books.size()) ? std::optional<Book>(m_books[std::size_t(index - 1)]) : std::nullopt;
  m_draft.reset();
  refresh();
}

// Uses the same offset of one as the book menu, and relies on renderConfigure listing the drafts
// in the order of m_book->drafts.
void BookImportDialog::chooseDraft(int index) {
  const std::vector<Draft> drafts = m_book && m_book->drafts ? *m_book->drafts : std::vector<Draft>{};
  m_draft = index >= 1 && index <= int(drafts.size()) ? std::optional<Draft>(drafts[std::size_t(index - 1)]) : std::nullopt;
  refresh();
}

// Brings every view and button in line with m_phase and the current choices. Call it after
// changing any of them. While importing, both buttons are hidden and the progress view is all that
// shows.
void BookImportDialog::refresh() {
  using namespace book_import_dialog;
  const bool configure = m_phase == Phase::configure;
  m_pickView->setVisible(m_phase == Phase::pick);
  if (m_configure) m_configure->setVisible(configure);
  m_progress->setVisible(m_phase == Phase::importing);
  m_cancel->setVisible(m_phase != Phase::importing);
  m_import->setVisible(configure);
  // At least one section must be a chapter or a scene. With three sections all set to Ignore the
  // button is disabled, and setting one back to Scene enables it. startImport checks the button's
  // state again.
  const bool anyKept = std::any_of(m_sections.begin(), m_sections.end(),
                                   [](const ImportSection& s) { return s.kind != SectionKind::ignore; });
  m_import->setEnabled(configure && anyKept);
  if (m_configure) renderConfigure();
  refit();
}

// Copies the state into the widgets of the review. It can run any number of times, and leaves the
// text of the title and name fields alone.
void BookImportDialog::renderConfigure() {
  const Theme& theme = themeOf(m_ref);
  using namespace book_import_dialog;
  m_sectionsLabel->setText(sectionsHeader());
  for (std::size_t i = 0; i < m_sections.size(); ++i) {
    const SectionKind kind = m_sections[i].kind;
    if (m_kindChoices[i]->currentIndex() != kindIndex(kind)) m_kindChoices[i]->setCurrentIndex(kindIndex(kind));
    paintKindChoice(theme, m_kindChoices[i], kind);
    m_titles[i]->setStyleSheet(kind == SectionKind::ignore
                                   ? QStringLiteral("color: %1;").arg(cssColor(theme.ink, 0.38))
                                   : QString());
  }

  int bookIndex = 0;
  for (std::size_t i = 0; i < m_books.size(); ++i)
    if (m_book && m_books[i].id == m_book->id) bookIndex = int(i) + 1;
  if (m_bookChoice->currentIndex() != bookIndex) m_bookChoice->setCurrentIndex(bookIndex);
  m_bookTitle->setVisible(!m_book);
  // Refilled on every refresh, even after a mere change of kind, so the selection has to be found
  // again by the draft's id.
  m_draftChoice->clear();
  m_draftChoice->addItem(QStringLiteral("New draft…"));
  int current = 0;
  if (m_book && m_book->drafts) {
    for (const Draft& draft : *m_book->drafts) {
      m_draftChoice->addItem(draft.name);
      if (m_draft && m_draft->id == draft.id) current = m_draftChoice->count() - 1;
    }
  }
  // Covers both a new draft and a chosen one that the book no longer lists. Done before
  // m_draftName's visibility is set, so the name field returns in the second case.
  if (current == 0) m_draft.reset();
  m_draftChoice->setCurrentIndex(current);
  // A new book has no drafts to choose from, so the menu is fixed on "New draft…".
  m_draftChoice->setEnabled(m_book.has_value());
  m_draftName->setVisible(!m_draft);
}

void BookImportDialog::startImport() {
  if (m_phase != Phase::configure || !m_import->isEnabled()) return;
  // Read at the moment of the click. Without a project the phase is left unchanged, and the user
  // can press Import again after selecting one.
  const auto& loaded = m_ref->read(initialLoadProvider);
  const std::optional<Project> project = loaded.hasValue() ? *loaded.value : std::nullopt;
  if (!project) {
    SnackBarHost::showMessage(this, QStringLiteral("No active project. Please select a project first."),
                              std::chrono::milliseconds(4000));
    return;
  }
  ImportDestination destination{m_book, m_draft, m_bookTitle->text(), m_draftName->text()};
  m_phase = Phase::importing;
  m_progress->setStatus(std::nullopt);
  refresh();
  // The returned task is not awaited; a QCoro task starts at once and runs on by itself.
  // m_sections is copied, not moved, so the review is still complete if the import fails.
  _import(this, m_ref, *project, m_format, m_sections, std::move(destination));
}

// Static with everything passed by value, so the coroutine owns its data and can outlast the
// dialog. `self` turns null when the dialog is destroyed and is checked before each use after the
// run.
QCoro::Task<void> BookImportDialog::_import(QPointer<BookImportDialog> self, state::SharedRef ref, Project project,
                                            ImportFormat format, std::vector<ImportSection> sections,
                                            ImportDestination destination) {
  // Kept before the run: the summary shows in the window after the dialog has gone.
  const QPointer<QWidget> window = self->window();
  std::optional<ImportReport> report;
  try {
    QCoro::Task<std::optional<ImportReport>> running = BookImport::run(
        ref, std::move(project), format, std::move(sections), std::move(destination),
        [self](const QString& status) {
          if (self) self->m_progress->setStatus(status);
        },
        [self] { return self && !self->isFinished(); });
    report = co_await std::move(running);
  } catch (...) {
    // When the dialog is already gone or finished, the failure is not reported.
    if (!self || self->isFinished()) co_return;
    self->m_phase = Phase::configure;
    self->m_progress->setStatus(std::nullopt);
    self->refresh();
    SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Import failed: "), std::current_exception()),
                              SnackBarHost::kDefaultDuration, QStringLiteral("error"));
    co_return;
  }
  // An empty report means the run stopped because the dialog was no longer open, so there is
  // nothing to announce.
  if (!report || !self || self->isFinished()) co_return;
  self->closeWith(QVariant(true));
  if (window) SnackBarHost::showMessage(window, importSummary(*report), importSummaryDuration(*report));
}

// The card follows its content as the views change.
void BookImportDialog::refit() {
  // Does nothing unless the parent is a DialogHost and this dialog is its top one.
  if (auto* host = qobject_cast<DialogHost*>(parentWidget()); host && host->topDialog() == this) host->relayout();
}

void BookImportDialog::fitTo(const QSize& window) {
  // Caps the height at 540 + 150 = 690: a window 1000 high is passed on as 690, one 600 high stays
  // 600. The width is passed on unchanged.
  QuorvantaDialog::fitTo(QSize(window.width(), qMin(window.height(), book_import_dialog::kMaxBodyHeight + 150)));
}

}  // namespace qv
