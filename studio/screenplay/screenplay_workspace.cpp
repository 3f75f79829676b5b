/*
 * Runs one screenplay tab: it loads the document, shows the script editor beside a toolbar of
 * panels, and saves what the author writes. The provider watcher leads to _documentChanged, which
 * builds the editor; edits then pass through scriptChanged to the save session, which calls
 * _writeScript. _refreshContext gathers the script, selection, episodes and bible into one
 * context, and _refreshPanels hands it to the panels. SaveRun holds what a write needs and is
 * shared with it, so a save can end after the tab has closed. A save refused because of a change
 * elsewhere pauses the session until the author picks a script.
 */
#include "studio/screenplay/screenplay_workspace.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "platform/text/font_size.h"
#include "client/protocol/screenplay_revision_token.h"
#include "studio/components/dialogs/entity/screenplay_dialogs.h"
#include "studio/components/dialogs/layout_dialogs.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/editor_session/editor_save_session.h"
#include "studio/creative_progress/creative_goals_panel.h"
#include "studio/frame/workspace_tabs/workspace_tab_content.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/local/cache_store.h"
#include "studio/providers/screenplay_element_labels_notifier.h"
#include "studio/providers/theme_provider.h"
#include "studio/screenplay/beat_details_dialog.h"
#include "studio/screenplay/screenplay_actions.h"
#include "studio/screenplay/screenplay_imports.h"
#include "studio/screenplay/screenplay_project_start.h"
#include "studio/screenplay/screenplay_store.h"
#include "studio/screenplay/script_editor.h"
#include "studio/screenplay/script_editor_controller.h"
#include "studio/screenplay/script_inspector.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

// The default value has whatever seams a default-made struct holds. An empty panel builder leads
// to a placeholder text, and an empty title page or export function to a disabled entry.
const state::Provider<std::shared_ptr<const ScreenplayWorkspaceSeams>> screenplayWorkspaceSeamsProvider(
    [](state::Ref&) { return std::make_shared<const ScreenplayWorkspaceSeams>(); },
    {.name = QStringLiteral("screenplayWorkspaceSeamsProvider")});

// What a write needs after the tab may be gone: the stored ids of the blocks, what the last save
// stored and the revision token of the script the author is editing over.
struct ScreenplayWorkspace::SaveRun {
  // Shared, so a write that ends after the tab has closed can still read providers and invalidate
  // the document.
  std::shared_ptr<state::Ref> ref;
  Uuid documentId;
  StoredBlockIds ids;
  // The blocks as loaded or as the last save's reply gave them. blocksForSave compares the script
  // with them, so they must change together with ids and baseToken when another script is opened.
  std::vector<ScreenplayBlock> savedBlocks;
  // The token of the script the editor was opened on or last saved (none for a script never stored
  // with blocks). Every save carries it, so a script stored elsewhere since, even one this studio has
  // loaded meanwhile, is refused instead of replaced.
  std::optional<QString> baseToken;
  // The server refused a save because the script changed elsewhere (called within the failed write).
  std::function<void()> changedElsewhere;
  bool tabGone = false;  // the workspace closed; a save that ends later must still refresh the store
  bool storedAny = false;  // a save of this tab reached the store
};

namespace {

// The document's state still holds the script as it was loaded: a tab opened on it later would show,
// and save over, text older than what this tab stored. Its next load reads the disk cache, which every
// save keeps up to date.
void forgetLoadedScript(const std::shared_ptr<state::Ref>& ref, Uuid documentId) {
  ref->invalidate(screenplayDocumentProvider(std::optional<Uuid>(documentId)));
}

}  // namespace

// The saving of the open script: the workspace supplies the script and hears of each save.
class ScreenplaySaveSession : public EditorSaveSession<ScriptDocument> {
 public:
  // The constructor is private, so std::make_shared could not reach it.
  static std::shared_ptr<ScreenplaySaveSession> create(Deps deps) {
    return std::shared_ptr<ScreenplaySaveSession>(new ScreenplaySaveSession(std::move(deps)));
  }

  std::function<ScriptDocument()> script;  // the script as the editor holds it
  std::function<void()> saved;             // a save reached the server

  // The workspace is going: saves already asked for send `last` (none without an editor).
  void editorGone(std::optional<ScriptDocument> last) {
    // Replaces the function that reads from the workspace by one that owns a copy of the last
    // script. This has to happen before the workspace's members go, as a waiting save would
    // otherwise reach for a destroyed controller.
    if (last) script = [last = std::move(*last)] { return last; };
    saved = nullptr;
    detachEditor();
  }
  // The editor now shows another script: nothing of the old one is unsaved.
  void dropChanges() { startOver(); }

 protected:
  // Asks for the script when a save is prepared, not when a change is marked, so several changes
  // before one save go out together in their newest form.
  ScriptDocument prepareSave(const SaveStep&) override { return script(); }
  void saveSucceeded(const SaveStep&) override {
    if (saved) saved();
  }

 private:
  explicit ScreenplaySaveSession(Deps deps)
      : EditorSaveSession(std::move(deps), {.saveErrorPrefix = QStringLiteral("Error saving the screenplay: "),
                                            .savedMessage = {},
                                            .taskName = QStringLiteral("saving the screenplay"),
                                            .followUp = FollowUp::atOnce}) {}
};

namespace screenplay_workspace_detail {
namespace {

// Plain text, so that a message holding characters such as < is shown as written and not read as
// markup.
QLabel* centredText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Identifies a loaded version by its change time and number of blocks, as in "<time>:12". Without
// a time the document id stands in. Blocks that are null give "null" and an empty list gives "0",
// so a script that gets its first, still empty, list counts as a new version.
QString controllerKeyOf(const ScreenplayDocument& document) {
  const QString version = document.updatedAt ? document.updatedAt->toIso() : document.id.toString();
  const QString count = document.blocks ? QString::number(document.blocks->size()) : QStringLiteral("null");
  return version + QLatin1Char(':') + count;
}

// The pointer reaches into the given script, so it holds only while that script lives and its
// blocks are unchanged. An unknown id gives null.
const ScriptBlock* findBlock(const ScriptDocument& script, const QString& id) {
  for (const ScriptBlock& block : script.blocks()) {
    if (block.id() == id) return &block;
  }
  return nullptr;
}

// The caller's word "finalised" is stored as "final"; any other status is stored as given.
QString storedBeatStatus(const QString& status) {
  return status == u"finalised" ? QStringLiteral("final") : status;
}

QPushButton* entryButton(const QString& text, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; }"));
  return button;
}

}  // namespace
}  // namespace screenplay_workspace_detail

namespace swd = screenplay_workspace_detail;

QString ScreenplayWorkspace::saveStatusLabel(SaveStatus status) {
  switch (status) {
    case SaveStatus::saved: return QStringLiteral("Saved");
    case SaveStatus::unsaved: return QStringLiteral("Unsaved changes");
    case SaveStatus::saving: return QStringLiteral("Saving…");
    case SaveStatus::failed: return QStringLiteral("Save failed");
  }
  return {};
}

// The order matters: the session comes before the workspace is registered as dirty aware, because
// hasUnsavedChanges() asks the session, and the pages come before the first _documentChanged(),
// which switches between them.
ScreenplayWorkspace::ScreenplayWorkspace(state::Ref& ref, Uuid documentId, QString tabId,
                                         WorkspaceEditorRegistry* registry, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_clock(ref.read(clockProvider)),
      m_documentId(documentId),
      m_tabId(std::move(tabId)),
      m_registry(registry),
      m_seams(ref.read(screenplayWorkspaceSeamsProvider)),
      m_run(std::make_shared<SaveRun>()) {
  setObjectName(QStringLiteral("screenplayWorkspace"));
  if (!m_seams) m_seams = std::make_shared<const ScreenplayWorkspaceSeams>();
  m_run->ref = m_ref;
  m_run->documentId = documentId;
  _startSession();
  m_context.ref = m_ref.get();
  m_context.documentId = documentId;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_stack = new QStackedWidget(this);
  layout->addWidget(m_stack);
  m_loading = new QWidget(m_stack);
  auto* spinner = new QVBoxLayout(m_loading);
  auto* bar = new QProgressBar(m_loading);
  // A range from 0 to 0 makes Qt show a busy bar without a percentage.
  bar->setRange(0, 0);
  bar->setMaximumWidth(160);
  spinner->addWidget(bar, 0, Qt::AlignCenter);
  m_stack->addWidget(m_loading);
  m_error = swd::centredText(QString(), m_stack);
  m_error->setObjectName(QStringLiteral("screenplayWorkspaceError"));
  QFont large = m_error->font();
  large = scaledFont(large, 1.15);
  m_error->setFont(large);
  m_stack->addWidget(m_error);

  if (m_registry) m_registry->registerDirtyAware(m_tabId, this);
  // One callback serves everything watched through m_watcher: the document, seasons, season board,
  // bible entries and the label setting. The call by hand below does the first watch, and it needs
  // m_watcher to be set already.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { _documentChanged(); });
  _documentChanged();
}

ScreenplayWorkspace::~ScreenplayWorkspace() {
  // Comes first, while the controller still exists, so that saves already asked for carry the
  // final script.
  m_session->editorGone(m_controller ? std::optional<ScriptDocument>(m_controller->document()) : std::nullopt);
  // The editor refers to the controller, which goes with the members before the children.
  delete m_editor;
  m_editor = nullptr;
  if (m_registry) m_registry->unregisterDirtyAware(m_tabId, this);
  // Stop watching first, so the state is only marked stale here and loads again when next watched.
  delete m_watcher;
  m_watcher = nullptr;
  // Set before storedAny is read. A save that ended earlier is covered by the next line; one still
  // running finds the flag and forgets the loaded script itself at the end of _writeScript.
  m_run->tabGone = true;
  if (m_run->storedAny) forgetLoadedScript(m_run->ref, m_run->documentId);
}

void ScreenplayWorkspace::_startSession() {
  ScreenplaySaveSession::Deps deps;
  deps.clock = m_clock;
  // Captures the run and not the workspace, so a write that has started does not depend on the
  // widget.
  deps.write = [run = m_run](ScriptDocument script) { return _writeScript(run, std::move(script)); };
  deps.autoSaveEnabled = [] { return true; };
  deps.delay = kSaveDelay;
  const QPointer<ScreenplayWorkspace> self(this);
  // The store has logged the failure; the status tells the author.
  deps.notify = [self](const QString&) {
    if (self) self->m_saveFailed = true;
  };
  deps.changed = [self] {
    if (self) self->_saveStateChanged();
  };
  // The lane is named after the document and not the tab, so another tab opened on the same
  // document asks for the same lane.
  deps.lane = SaveLane::of(*m_ref, QStringLiteral("screenplayDocument:") + m_documentId.toString());
  m_session = ScreenplaySaveSession::create(std::move(deps));
  // Used without checks: saveNow() and flushPendingSaves() return when there is no controller, and
  // editorGone() puts a copy of the script in its place when an open editor closes.
  m_session->script = [self] { return self->m_controller->document(); };
  // Only notes that a refresh is due. _saveStateChanged() does it once the session has nothing
  // running or waiting.
  m_session->saved = [self] {
    if (self) self->m_refreshAfterSave = true;
  };
  m_run->changedElsewhere = [self] {
    if (!self) return;
    // Nothing more goes out until the author has chosen which script wins.
    self->m_session->pauseSaving();
    // Asked once the failed write has ended.
    QTimer::singleShot(0, self, [self] {
      if (self) self->_askAboutConflict();
    });
  };
}

void ScreenplayWorkspace::_askAboutConflict() {
  // Each refused save and each Save while paused leads here; the flag keeps it to one dialog at a
  // time. _resolveConflict() clears it when the dialog and the reload are over.
  if (m_conflictAsked) return;
  m_conflictAsked = true;
  startUserAction(this, QStringLiteral("resolving the screenplay conflict"), _resolveConflict());
}

QCoro::Task<void> ScreenplayWorkspace::_resolveConflict() {
  QPointer<ScreenplayWorkspace> self(this);
  // Copied into the coroutine, because the workspace may be destroyed while the dialog is open or
  // the document loads.
  const std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid documentId = m_documentId;
  std::optional<QString> answer;
  std::optional<ScreenplayDocument> latest;
  // A failure is kept and thrown again only after m_conflictAsked is cleared; otherwise one failed
  // reload would stop the question from ever being asked again in this tab.
  std::exception_ptr failure;
  try {
    answer = co_await askLayoutConflict(themeOf(ref), QPointer<QWidget>(this),
                                        QStringLiteral("Another author saved this screenplay. Reload their version, "
                                                       "or keep your script and overwrite it."),
                                        QStringLiteral("screenplayConflictDialog"));
    if (answer) {
      // The script the server holds now, whichever of them wins.
      reloadScreenplayDocument(*ref, documentId);
      latest = co_await ref->future(screenplayDocumentProvider(std::optional<Uuid>(documentId)));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  self->m_conflictAsked = false;
  if (failure) std::rethrow_exception(failure);
  // Cancel: saving stays paused and the script unsaved; the next Save asks again.
  if (!answer || !latest) co_return;
  // A document without blocks counts as an empty script, so keeping the author's version then
  // overwrites an empty one.
  const std::vector<ScreenplayBlock> theirs = latest->blocks.value_or(std::vector<ScreenplayBlock>{});
  if (*answer == QStringLiteral("reload")) {
    // The old changes are dropped before saving resumes, so that the script the author gave up is
    // not sent over the one they chose.
    self->m_session->dropChanges();
    self->m_session->resumeSaving();
    self->m_saveFailed = false;
    self->m_document = *latest;
    self->_buildEditor(*latest);
    // Records the version now shown. Without it the next provider notice would take the same
    // document for a newer one and build the editor again.
    self->m_controllerKey = swd::controllerKeyOf(*latest);
    self->_rebuild();
    self->_refreshStatus();
    co_return;
  }
  // Keep my changes: the next save is made over the server's script and replaces it.
  self->m_run->baseToken = screenplayRevisionToken(theirs);
  // Comes after the new base token is set: a save sent with the old token would be refused again
  // and bring the same question back.
  self->m_session->resumeSaving();
  self->saveNow();
}

// Sends one script and moves the run on to the server's reply. The run and the script are taken by
// value, so they live in the coroutine until the write ends. A failed save leaves savedBlocks and
// baseToken as they were, so a retry is still checked against the script the editor was opened on
// or last saved.
QCoro::Task<void> ScreenplayWorkspace::_writeScript(std::shared_ptr<SaveRun> run, ScriptDocument script) {
  // Numbered against the blocks the editor's script was made over, so the stored ids stay.
  std::vector<ScreenplayBlock> blocks =
      run->ids.blocksForSave(script, run->documentId, run->savedBlocks, run->ref->read(clockProvider)->now());
  std::exception_ptr failure;
  try {
    const ScreenplayDocument reply =
        co_await ScreenplayActions::saveBlocksOver(*run->ref, blocks, run->documentId, run->baseToken);
    // A reply without blocks means the blocks just sent are taken as stored. The next token is
    // made from the same list, so the two cannot drift apart.
    run->savedBlocks = reply.blocks.value_or(blocks);
    run->baseToken = screenplayRevisionToken(run->savedBlocks);
    run->storedAny = true;
  } catch (...) {
    failure = std::current_exception();
  }
  // Runs before the failure is thrown on, so the session is already paused when it hears that the
  // write failed.
  if (failure && ScreenplayActions::isChangedElsewhere(failure) && run->changedElsewhere) run->changedElsewhere();
  if (failure) std::rethrow_exception(failure);
  // The destructor may have run during this save, before storedAny was set, and then it did not
  // drop the loaded script.
  if (run->tabGone) forgetLoadedScript(run->ref, run->documentId);
}

// The refresh flag is read and cleared only when the session is idle. If one save ends while
// another change waits, the test stops at unsaved() and the flag stays set; the end of the next
// save then refreshes the panels once for both.
void ScreenplayWorkspace::_saveStateChanged() {
  _refreshStatus();
  // Once a save has ended with nothing left to send, the panels show what it stored.
  if (m_session->saving() || m_session->unsaved() || !std::exchange(m_refreshAfterSave, false)) return;
  _refreshContext();
  _refreshPanels();
}

// The first match wins: a paused session, then an unsaved script, then a running save of the
// script or the title page, then rest.
void ScreenplayWorkspace::_refreshStatus() {
  // A change made during a save keeps "Unsaved changes" until its own save; a refused save keeps
  // "Save failed" until the author has chosen which script wins.
  if (m_session->paused()) {
    _setStatus(SaveStatus::failed);
  } else if (m_session->unsaved()) {
    _setStatus(m_saveFailed ? SaveStatus::failed : SaveStatus::unsaved);
  } else if (m_session->savingContent() || m_titlePageSaving) {
    _setStatus(SaveStatus::saving);
  } else {
    // Reached with a failure when, for example, the title page could not be saved while the script
    // has nothing unsaved.
    _setStatus(m_saveFailed ? SaveStatus::failed : SaveStatus::saved);
  }
}

// A failed save counts as unsaved, also one of the title page. _documentChanged() relies on this
// too: the editor is not replaced by a newer version while the flag is set.
bool ScreenplayWorkspace::hasUnsavedChanges() const {
  return m_session->unsaved() || m_session->saving() || m_saveFailed;
}

void ScreenplayWorkspace::flushPendingSaves() {
  if (!m_controller) return;
  m_session->flush();
}

// Runs for a change of any watched provider, not just the document. Before there is an editor,
// loading, failure and a missing document each get their own page; with an editor open, the first
// three cases leave it as it is.
void ScreenplayWorkspace::_documentChanged() {
  const auto& value = m_watcher->watch(screenplayDocumentProvider(std::optional<Uuid>(m_documentId)));
  if (!value.hasValue()) {
    if (m_controller) return;  // a reload keeps the editor
    if (value.hasError()) {
      _showMessage(describeException(value.error));
    } else {
      m_stack->setCurrentWidget(m_loading);
    }
    return;
  }
  if (!*value.value) {
    if (m_controller) return;
    _showMessage(QStringLiteral("This screenplay document no longer exists."));
    return;
  }
  const ScreenplayDocument& document = **value.value;
  const QString key = swd::controllerKeyOf(document);
  // Taken over even when the editor keeps its script, so the project and title page follow the
  // loaded document. The run's base token stays that of the edited script, so the next save is
  // still checked against the right version.
  m_document = document;
  if (!m_controller || (key != m_controllerKey && !hasUnsavedChanges())) {
    // A newer version replaces the script only while nothing of the author's is unsaved.
    _buildEditor(document);
    // A script that could not be read leaves no controller on a first load; the message page stays
    // up and the key unset, so the next notice tries again.
    if (!m_controller) return;
    m_controllerKey = key;
  }
  _rebuild();
}

void ScreenplayWorkspace::_showMessage(const QString& text) {
  m_error->setText(text);
  m_stack->setCurrentWidget(m_error);
}

// Opens the document's script in a new controller and editor; the surrounding body and toolbar are
// made once and kept. The script is read first, so one that cannot be read leaves the existing
// editor and the save run untouched. Callers follow up with _rebuild(), which fills the panels
// from the new script.
void ScreenplayWorkspace::_buildEditor(const ScreenplayDocument& document) {
  std::optional<ScriptDocument> script;
  try {
    script = scriptFromScreenplayDocument(document);
  } catch (const std::exception&) {
    _showMessage(userFailureText(QStringLiteral("This screenplay cannot be opened: "), std::current_exception()));
    return;
  }
  // The ids, the saved blocks and the token all describe the script now being opened. Keeping one
  // of them from the former script would match its stored ids to foreign blocks or send a token
  // for the wrong text.
  m_run->ids.reset();
  m_run->savedBlocks = document.blocks.value_or(std::vector<ScreenplayBlock>{});
  m_run->baseToken =
      document.blocks ? std::optional<QString>(screenplayRevisionToken(*document.blocks)) : std::nullopt;
  // Held in a local until the old editor is deleted; assigning it to m_controller earlier would
  // destroy the controller that editor still refers to.
  auto controller = std::make_unique<ScriptEditorController>(std::move(*script), *m_clock);
  ScriptEditor* oldEditor = m_editor;
  ScriptEditor::Callbacks callbacks;
  // A bare this is enough here, because the workspace deletes the editor itself in its destructor.
  callbacks.onChanged = [this] { scriptChanged(); };
  callbacks.onSave = [this] { saveNow(); };
  m_editor = new ScriptEditor(m_ref, *controller, *m_clock, std::move(callbacks));
  m_editor->setObjectName(QStringLiteral("screenplayScriptEditor"));
  if (!m_body) {
    m_body = new QWidget(m_stack);
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_editor, 1);
    m_stack->addWidget(m_body);
  } else {
    // The cast relies on the row layout made in the branch above. Position 0 keeps the editor in
    // front of the toolbar, which is already in the row.
    static_cast<QHBoxLayout*>(m_body->layout())->insertWidget(0, m_editor, 1);
  }
  // The old editor refers to the old controller: it goes first.
  delete oldEditor;
  m_controller = std::move(controller);

  if (!m_toolbar) {
    m_inspectorPanel = new QWidget;
    auto* column = new QVBoxLayout(m_inspectorPanel);
    column->setContentsMargins(0, 0, 0, 0);
    m_noSelection = swd::centredText(QStringLiteral("Select a script element."), m_inspectorPanel);
    column->addWidget(m_noSelection);
    // Fills the context before any builder runs, since _buildPanel passes it on. It needs
    // m_controller, which is why the toolbar is made after the controller is in place.
    _refreshContext();
    ScreenplayRightToolbar::Panels panels;
    panels.emplace_back(ScreenplayToolbarPanel::inspector, m_inspectorPanel);
    panels.emplace_back(ScreenplayToolbarPanel::goals, _buildGoalsPanel());
    const std::pair<ScreenplayToolbarPanel, const ScreenplayPanelBuilder*> seamPanels[] = {
        {ScreenplayToolbarPanel::outline, &m_seams->outline}, {ScreenplayToolbarPanel::beats, &m_seams->beats},
        {ScreenplayToolbarPanel::series, &m_seams->seasonBoard}, {ScreenplayToolbarPanel::bible, &m_seams->bible},
        {ScreenplayToolbarPanel::review, &m_seams->review}};
    for (const auto& [panel, builder] : seamPanels) {
      ScreenplayPanelView view =
          _buildPanel(*builder, screenplayToolbarPanelLabel(panel) + QStringLiteral(" comes in a later version."));
      panels.emplace_back(panel, view.widget);
      // The view moves into m_seamViews for later updates; its widget pointer has already been
      // given to the toolbar's list above.
      m_seamViews.emplace_back(panel, std::move(view));
    }
    m_documentPanel = _buildDocumentPanel();
    panels.emplace_back(ScreenplayToolbarPanel::document, m_documentPanel);
    m_toolbar = new ScreenplayRightToolbar(*m_ref, std::move(panels), ScreenplayToolbarPanel::inspector, m_body);
    m_body->layout()->addWidget(m_toolbar);
  }
  m_stack->setCurrentWidget(m_body);
}

// Falls back to the placeholder when there is no builder or when it returns no widget. The
// placeholder gets an update that does nothing, because _refreshPanels() takes a view without an
// update for one that must be built anew each time.
ScreenplayPanelView ScreenplayWorkspace::_buildPanel(const ScreenplayPanelBuilder& builder, const QString& placeholder) {
  if (builder) {
    ScreenplayPanelView view = builder(m_context, nullptr);
    if (view.widget) return view;
  }
  auto* label = swd::centredText(placeholder, nullptr);
  return ScreenplayPanelView{label, [](const ScreenplayPanelContext&) {}};
}

QWidget* ScreenplayWorkspace::_buildGoalsPanel() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("screenplayGoalsPanel"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* inner = new QWidget(scroll);
  auto* column = new QVBoxLayout(inner);
  // The progress card above the statistics, once the script's progress has loaded.
  column->addWidget(makeCreativeProgressCardHost(*m_ref, QStringLiteral("screenplay"), m_documentId,
                                                 QStringLiteral("screenplay-creative-progress"), inner));
  // The statistics sit inside the goals panel and have no toolbar entry of their own, so they are
  // kept apart from m_seamViews and updated separately.
  m_statistics = _buildPanel(m_seams->statistics, QStringLiteral("Statistics come in a later version."));
  column->addWidget(m_statistics.widget);
  column->addStretch(1);
  scroll->setWidget(inner);
  return scroll;
}

QWidget* ScreenplayWorkspace::_buildDocumentPanel() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("screenplayDocumentPanel"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* inner = new QWidget(scroll);
  auto* column = new QVBoxLayout(inner);
  column->setSpacing(2);

  auto* save = new QPushButton(inner);
  save->setObjectName(QStringLiteral("screenplaySaveNow"));
  save->setFlat(true);
  save->setCursor(Qt::PointingHandCursor);
  save->setIcon(materialIcon(QStringLiteral("save"), palette().color(QPalette::WindowText), 20, IconStyle::outlined));
  // Two labels take the place of the button's own text, so the save status can change on its own
  // line. The left margin of 36 leaves room for the 20 pixel icon.
  auto* saveText = new QVBoxLayout(save);
  saveText->setContentsMargins(36, 6, 8, 6);
  m_statusLabel = new QLabel(saveStatusLabel(m_status), save);
  m_statusLabel->setObjectName(QStringLiteral("screenplaySaveStatus"));
  saveText->addWidget(m_statusLabel);
  saveText->addWidget(new QLabel(QStringLiteral("Save screenplay now"), save));
  // A button computes its size from its own text and icon, not from a layout inside it, so the
  // room for two lines is set by hand.
  save->setMinimumHeight(48);
  connect(save, &QPushButton::clicked, this, [this] { saveNow(); });
  column->addWidget(save);

  auto* titlePage = swd::entryButton(QStringLiteral("Title page"), QStringLiteral("screenplayTitlePage"), inner);
  titlePage->setEnabled(bool(m_seams->editTitlePage));
  if (!m_seams->editTitlePage) titlePage->setToolTip(QStringLiteral("Comes in a later version"));
  connect(titlePage, &QPushButton::clicked, this,
          [this] { startUserAction(this, QStringLiteral("editing the title page"), _editTitlePage()); });
  column->addWidget(titlePage);

  m_episodeEntry = swd::entryButton(QStringLiteral("Episode details"), QStringLiteral("screenplayEpisodeDetails"), inner);
  // Hidden until _refreshContext() finds an episode that holds this document.
  m_episodeEntry->setVisible(false);
  connect(m_episodeEntry, &QPushButton::clicked, this,
          [this] { startUserAction(this, QStringLiteral("editing the episode"), _editEpisode()); });
  column->addWidget(m_episodeEntry);

  auto* exportEntry = swd::entryButton(QStringLiteral("Export screenplay"), QStringLiteral("screenplayExport"), inner);
  exportEntry->setEnabled(bool(m_seams->exportScreenplay));
  if (!m_seams->exportScreenplay) exportEntry->setToolTip(QStringLiteral("Comes in a later version"));
  connect(exportEntry, &QPushButton::clicked, this,
          [this] { startUserAction(this, QStringLiteral("exporting the screenplay"), _export()); });
  column->addWidget(exportEntry);

  auto* divider = new QFrame(inner);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  auto* heading = new QLabel(QStringLiteral("Import"), inner);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  column->addWidget(heading);
  // The caption is also the end of the object name, as in "screenplayImport_Fountain", so changing
  // a caption changes the name by which the button is found.
  const std::pair<QString, ScreenplayImportKind> imports[] = {
      {QStringLiteral("Final Draft (FDX)"), ScreenplayImportKind::fdx},
      {QStringLiteral("Fountain"), ScreenplayImportKind::fountain},
      {QStringLiteral("Markdown"), ScreenplayImportKind::markdown},
      {QStringLiteral("Word document"), ScreenplayImportKind::docx}};
  for (const auto& [label, kind] : imports) {
    auto* entry = swd::entryButton(label, QStringLiteral("screenplayImport_") + label, inner);
    // The kind is copied into the handler, as the array is gone by the time of a click. The
    // document is read at the click, so the import goes to the project known then.
    connect(entry, &QPushButton::clicked, this, [this, kind = kind] {
      if (!m_document) return;
      startBackground(QStringLiteral("importing a screenplay"),
                      importScreenplayFile(m_ref, QPointer<QWidget>(this), m_document->projectId, kind));
    });
    column->addWidget(entry);
  }
  column->addStretch(1);
  scroll->setWidget(inner);
  return scroll;
}

// Collects what the panels read and act on. It also watches the seasons, the board and the bible,
// so a change in one of them comes back through _documentChanged(). Without a controller or a
// document the context stays as it was.
void ScreenplayWorkspace::_refreshContext() {
  if (!m_controller || !m_document) return;
  const ScreenplayDocument& document = *m_document;
  ScreenplayPanelContext& c = m_context;
  c.projectId = document.projectId;
  c.script = m_controller->document();
  c.focusedBlockId = m_controller->focusedBlockId();
  // The selection is the focused block, or the first one when nothing is focused or the focused
  // block no longer exists. With blocks a and b, focus on b selects b, and focus on a removed
  // block selects a. An empty script has no selection.
  c.selectedBlockId.reset();
  const auto& blocks = c.script.blocks();
  if (!blocks.empty()) {
    const ScriptBlock* focused = c.focusedBlockId ? swd::findBlock(c.script, *c.focusedBlockId) : nullptr;
    c.selectedBlockId = focused ? focused->id() : blocks.front().id();
  }
  // None when the selected block has no stored id in the run.
  c.selectedStoredBlockId = c.selectedBlockId ? m_run->ids.storedIdOf(*c.selectedBlockId) : std::nullopt;
  c.savedBlocks = m_run->savedBlocks;

  const auto& seasons = m_watcher->watch(screenplaySeasonsProvider(std::optional<Uuid>(document.projectId)));
  std::optional<ScreenplayEpisode> episode;
  if (seasons.value) {
    for (const ScreenplaySeason& season : *seasons.value) {
      for (const ScreenplayEpisode& each : season.episodes.value_or(std::vector<ScreenplayEpisode>{})) {
        if (each.document && each.document->id == m_documentId) {
          // Copied, because the loop may run over a temporary list that ends with it. The first
          // episode holding this document wins.
          episode = each;
          break;
        }
      }
      if (episode) break;
    }
  }
  c.currentEpisodeId = episode ? std::optional<Uuid>(episode->id) : std::nullopt;
  // Without an episode the key is null, which gives an empty board and no server call.
  const auto& board =
      m_watcher->watch(seasonBoardProvider(episode ? std::optional<Uuid>(episode->seasonId) : std::nullopt));
  c.seasonEpisodes = board.value.value_or(std::vector<ScreenplayEpisode>{});
  const auto& bible = m_watcher->watch(screenplayBibleEntriesProvider(std::optional<Uuid>(document.projectId)));
  c.bibleEntries = bible.value.value_or(std::vector<ScreenplayBibleEntry>{});

  QPointer<ScreenplayWorkspace> self(this);
  // Panels can keep these functions, so each one checks that the workspace still exists before it
  // acts.
  c.focusBlock = [self](const QString& id) {
    if (self) self->focusBlock(id);
  };
  // Saves at once, whereas a beat's status or details wait for the session's delay.
  c.moveScene = [self](const QString& id, int toIndex) {
    if (!self || !self->m_controller) return;
    self->m_controller->moveScene(id, toIndex);
    self->_rebuild();
    self->saveNow();
  };
  c.setBeatStatus = [self](const QString& id, const QString& status) {
    if (self) self->setBeatStatus(id, status);
  };
  c.editBeat = [self](const QString& id, const QString& tag, const QString& summary) {
    if (self) startUserAction(self, QStringLiteral("editing the beat"), self->_editBeat(id, tag, summary));
  };
  c.openEpisode = [self](const ScreenplayEpisode& each) {
    if (!self || !each.document) return;
    if (const auto opener = self->m_ref->read(workspaceTabOpenerProvider))
      opener->openTab(WorkspaceTab{WorkspaceTabKind::screenplayDocument, each.document->id, each.document->title, {}});
  };
  // The entry does not exist yet on the first call, made while the toolbar is being built. The
  // _rebuild() that follows _buildEditor() sets it.
  if (m_episodeEntry) m_episodeEntry->setVisible(episode.has_value());
}

// Brings editor and panels in line with the controller after a change. The context goes first,
// since the completion names and the panels are taken from it.
void ScreenplayWorkspace::_rebuild() {
  if (!m_controller) return;
  _refreshContext();
  if (m_editor) {
    m_editor->rebuild();
    m_editor->setShowElementLabels(m_watcher->watch(showScreenplayElementLabelsProvider));
    QStringList characters, locations;
    for (const ScreenplayBibleEntry& entry : m_context.bibleEntries) {
      if (entry.kind == u"character") characters << entry.name;
      if (entry.kind == u"location") locations << entry.name;
    }
    m_editor->setCompletionNames(characters, locations);
  }
  _refreshPanels();
}

void ScreenplayWorkspace::_refreshPanels() {
  if (!m_toolbar) return;
  // The inspector follows the selected element.
  const ScriptBlock* selected =
      m_context.selectedBlockId ? swd::findBlock(m_context.script, *m_context.selectedBlockId) : nullptr;
  if (!selected) {
    if (m_inspector) {
      // Deleted later and not at once, because this refresh can run from within the inspector's
      // own change callback.
      m_inspector->deleteLater();
      m_inspector = nullptr;
    }
    m_noSelection->show();
  } else {
    m_noSelection->hide();
    if (!m_inspector) {
      QPointer<ScreenplayWorkspace> self(this);
      // Looks the block up again in the controller by the id selected at the time of the change.
      // The block the inspector was made with may have been replaced or removed since, and then
      // nothing is written.
      m_inspector = new ScriptInspector(m_ref, *selected, [self](const Json& metadata) {
        if (!self || !self->m_controller || !self->m_context.selectedBlockId) return;
        const QString id = *self->m_context.selectedBlockId;
        const ScriptBlock* block = swd::findBlock(self->m_controller->document(), id);
        if (!block) return;
        self->m_controller->updateBlock(id, block->copyWith({.metadata = &metadata}));
        self->_rebuild();
        self->saveNow();
      }, m_inspectorPanel);
      m_inspectorPanel->layout()->addWidget(m_inspector);
    } else {
      m_inspector->setBlock(*selected);
    }
  }
  // Taken by reference, as a view may be replaced below. A view with an update gets the new
  // context; one without is built again and swapped in the toolbar.
  for (auto& [panel, view] : m_seamViews) {
    if (view.update) {
      view.update(m_context);
      continue;
    }
    const ScreenplayPanelBuilder* builder = nullptr;
    switch (panel) {
      case ScreenplayToolbarPanel::outline: builder = &m_seams->outline; break;
      case ScreenplayToolbarPanel::beats: builder = &m_seams->beats; break;
      case ScreenplayToolbarPanel::series: builder = &m_seams->seasonBoard; break;
      case ScreenplayToolbarPanel::bible: builder = &m_seams->bible; break;
      // Only the five seam panels are in m_seamViews, so what is left here is the review panel.
      default: builder = &m_seams->review; break;
    }
    view = _buildPanel(*builder, QString());
    m_toolbar->setPanelView(panel, view.widget);
  }
  if (m_statistics.update) m_statistics.update(m_context);
}

// The controller takes the focus first, because the context reads the selection from it and the
// inspector follows. The editor itself is focused only while it is visible, not behind another
// page.
void ScreenplayWorkspace::focusBlock(const QString& blockId) {
  if (!m_controller) return;
  m_controller->focusBlock(blockId);
  _rebuild();
  if (m_editor && m_editor->isVisible()) m_editor->focusElement(blockId);
}

void ScreenplayWorkspace::scriptChanged() {
  _rebuild();
  _scheduleSave();
}

void ScreenplayWorkspace::_scheduleSave() {
  // A new change turns "Save failed" back into "Unsaved changes", unless the session is paused:
  // _refreshStatus() tests that first.
  m_saveFailed = false;
  m_session->markChanged();
  _refreshStatus();
}

// The direct way to a save, used by the editor, the save button and edits that should not wait for
// the delay.
void ScreenplayWorkspace::saveNow() {
  if (!m_controller) return;
  // Saving waits for the author's choice between their script and the one stored elsewhere.
  if (m_session->paused()) {
    _askAboutConflict();
    return;
  }
  m_saveFailed = false;
  // The newest script goes out; a save running now sends it once it is done.
  m_session->save(false);
  _refreshStatus();
}

// The label is made with the document panel, after the first statuses may have been set. m_status
// keeps the value, and the label starts from it.
void ScreenplayWorkspace::_setStatus(SaveStatus status) {
  m_status = status;
  if (m_statusLabel) m_statusLabel->setText(saveStatusLabel(status));
}

// Changes one key in a copy of the block's metadata, so the other keys stay. A block that has
// since been removed is ignored.
void ScreenplayWorkspace::setBeatStatus(const QString& blockId, const QString& status) {
  if (!m_controller) return;
  const ScriptBlock* block = swd::findBlock(m_controller->document(), blockId);
  if (!block) return;
  Json metadata = block->metadata();
  metadata["status"] = swd::storedBeatStatus(status).toStdString();
  m_controller->updateBlock(blockId, block->copyWith({.metadata = &metadata}));
  _rebuild();
  _scheduleSave();
}

// Stores both texts trimmed and removes the key for a blank one. With the tag " Midpoint " and a
// summary of spaces, beatTag becomes "Midpoint" and summary is erased; other metadata is kept.
void ScreenplayWorkspace::applyBeatDetails(const QString& blockId, const QString& tag, const QString& summary) {
  if (!m_controller) return;
  const ScriptBlock* block = swd::findBlock(m_controller->document(), blockId);
  if (!block) return;
  Json metadata = block->metadata();
  const auto put = [&](const char* key, const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) {
      metadata.erase(key);
    } else {
      metadata[key] = trimmed.toStdString();
    }
  };
  put("beatTag", tag);
  put("summary", summary);
  m_controller->updateBlock(blockId, block->copyWith({.metadata = &metadata}));
  _rebuild();
  _scheduleSave();
}

// The arguments are copies, because the dialog outlasts the call that opened it. The block is kept
// by id and looked up afterwards, as the script can change meanwhile.
QCoro::Task<void> ScreenplayWorkspace::_editBeat(QString blockId, QString tag, QString summary) {
  QPointer<ScreenplayWorkspace> self(this);
  const std::optional<QVariant> answer = co_await showOverlayDialog(this, BeatDetailsDialog::make(themeOf(m_ref), tag, summary));
  if (!self || !answer) co_return;
  const QStringList values = answer->toStringList();
  // The dialog answers with exactly two texts, the tag and then the summary; any other answer
  // changes nothing.
  if (values.size() != 2) co_return;
  self->applyBeatDetails(blockId, values[0], values[1]);
}

void ScreenplayWorkspace::saveTitlePage(std::optional<QString> titlePageJson) {
  startUserAction(this, QStringLiteral("saving the title page"), _saveTitlePage(std::move(titlePageJson)));
}

QCoro::Task<void> ScreenplayWorkspace::_editTitlePage() {
  if (!m_seams->editTitlePage || !m_document) co_return;
  QPointer<ScreenplayWorkspace> self(this);
  const std::optional<QString> edited = co_await m_seams->editTitlePage(this, *m_ref, m_document->titlePageJson);
  // The workspace may have closed during the edit, and no value means that the author cancelled.
  if (!self || !edited) co_return;
  co_await self->_saveTitlePage(edited);
}

QCoro::Task<void> ScreenplayWorkspace::_saveTitlePage(std::optional<QString> titlePageJson) {
  QPointer<ScreenplayWorkspace> self(this);
  // An empty title page is stored as none.
  if (titlePageJson) {
    const Json parsed = decodeScreenplayMetadata(titlePageJson);
    if (parsed.empty()) titlePageJson.reset();
  }
  // The title page is saved outside the script's session, so it has its own flag to show
  // "Saving…".
  m_titlePageSaving = true;
  m_saveFailed = false;
  _refreshStatus();
  bool saved = true;
  // The failure goes no further than this; the author sees it as "Save failed".
  try {
    co_await ScreenplayActions::saveTitlePage(*m_ref, m_documentId, titlePageJson);
  } catch (...) {
    saved = false;
  }
  // No member may be touched before this check, since the tab can close during the save.
  if (!self) co_return;
  self->m_titlePageSaving = false;
  // Keeps a failure that a script save reported in the meantime instead of hiding it behind a
  // stored title page.
  self->m_saveFailed = self->m_saveFailed || !saved;
  self->_refreshStatus();
}

// The context holds only the episode's id, so the full record is looked up in the loaded seasons.
// They are read and not watched, as this runs once per click.
QCoro::Task<void> ScreenplayWorkspace::_editEpisode() {
  if (!m_document || !m_context.currentEpisodeId) co_return;
  const auto& seasons = m_ref->read(screenplaySeasonsProvider(std::optional<Uuid>(m_document->projectId)));
  if (!seasons.value) co_return;
  for (const ScreenplaySeason& season : *seasons.value) {
    for (const ScreenplayEpisode& episode : season.episodes.value_or(std::vector<ScreenplayEpisode>{})) {
      if (episode.id != *m_context.currentEpisodeId) continue;
      co_await EditEpisodeDialog::show(this, *m_ref, m_document->projectId, episode);
      // Leaves at once: the seasons may have been reloaded while the dialog was open, so the loops
      // must not go on over them.
      co_return;
    }
  }
}

QCoro::Task<void> ScreenplayWorkspace::_export() {
  if (!m_seams->exportScreenplay || !m_document || !m_controller) co_return;
  QPointer<ScreenplayWorkspace> self(this);
  // The document as loaded holds the blocks it was opened with (none for a new screenplay): the export
  // is made of the script as the editor holds it now.
  const ScriptDocument script = m_controller->document();
  // A reference is enough, because the ids are used only while the document is put together,
  // before anything is awaited.
  const StoredBlockIds& ids = m_run->ids;
  ScreenplayDocument document = screenplayDocumentWithScript(
      *m_document, script, [&ids](const QString& id) { return ids.storedIdOf(id); }, m_clock->now());
  const bool hasText = scriptHasText(script);
  // The server makes the FDX and PDF files from the stored script: what is written goes out now.
  if (m_session->unsaved()) saveNow();
  // Handed to the export, which calls it with the finished payload and a file extension. It is a
  // plain function and not a coroutine, so a refusal is thrown by the call itself before there is
  // a task to wait for.
  std::function<QCoro::Task<void>(QString, QString)> save = [self, hasText](QString payload, QString extension) {
    if (!self) throw Error(QStringLiteral("The screenplay was closed."));
    // A file without a script in it is no export: the author hears why instead of finding it empty later.
    if (!hasText) throw Error(QStringLiteral("This screenplay has no text yet, so there is nothing to export."));
    // A payload of nothing but white space counts as empty.
    if (payload.trimmed().isEmpty()) throw Error(QStringLiteral("The export came back empty, so no file was written."));
    return self->saveExport(std::move(payload), std::move(extension));
  };
  co_await m_seams->exportScreenplay(this, *m_ref, std::move(document), std::move(save));
}

QCoro::Task<void> ScreenplayWorkspace::saveExport(QString payload, QString extension) {
  const auto& value = m_ref->read(screenplayDocumentProvider(std::optional<Uuid>(m_documentId)));
  // The title is copied before the wait below. When the document is not loaded or is gone, the
  // name "screenplay" is used.
  const QString title = value.value && *value.value ? (**value.value).title : QStringLiteral("screenplay");
  co_await saveScreenplayExport(m_ref, QPointer<QWidget>(this), title, std::move(payload), std::move(extension));
}

// Registers what fills the two kinds of screenplay tab. Each widget is created under the given
// parent, and its update function is empty because nothing has to be pushed into it from outside.
void addScreenplayTabContent(WorkspaceTabContentBuilders& builders) {
  builders.set(WorkspaceTabKind::screenplayDocument, [](const WorkspaceTabContentContext& context, QWidget* parent) {
    auto* workspace = new ScreenplayWorkspace(*context.ref, context.targetId, context.tabId, context.editors, parent);
    // The tab follows its document itself: a project reload needs no rebuild.
    return WorkspaceTabContent{workspace, [](const WorkspaceTabContentContext&) {}};
  });
  builders.set(WorkspaceTabKind::screenplayProject, [](const WorkspaceTabContentContext& context, QWidget* parent) {
    return WorkspaceTabContent{new ScreenplayProjectStart(*context.ref, context.targetId, parent),
                               [](const WorkspaceTabContentContext&) {}};
  });
}

}  // namespace qv
