/*
 * Opens a note as a rich-text page and writes edits back through a save session that can outlive
 * the page. An edit marks the session changed; when the session builds a write it calls back for
 * the page's current text, and it calls back again to refresh the status display. A finished text
 * save starts a thumbnail, whose path returns to the session as a write of its own. The tab
 * content watches the notes list and passes each fresh record to the editor and on to the session,
 * so a write joins the latest record with the page's text.
 */
#include "studio/planning/notes/note_editor.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/editor_session/editor_save_session.h"
#include "studio/components/editor_session/editor_session_deps.h"
#include "studio/components/rich_text_field.h"
#include "studio/components/rich_text_toolbar.h"
#include "studio/frame/workspace_tabs/workspace_tab_widgets.h"
#include "studio/providers/note_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/thumbnail_service.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QTextCursor>
#include <QVBoxLayout>

namespace qv {

// The saving of one open note: the editor session over the note record, with the page's text as
// stored. A thumbnail path goes in a write of its own beside the text saves, on the note's lane.
class NoteSaveSession : public EditorSaveSession<Note> {
 public:
  // The constructor is private, so a session exists only inside a shared_ptr; the thumbnail
  // callback depends on that to hold it weakly.
  static std::shared_ptr<NoteSaveSession> create(Note note, Deps deps) {
    return std::shared_ptr<NoteSaveSession>(new NoteSaveSession(std::move(note), std::move(deps)));
  }

  Note note;                                // the record as the note list last handed it over
  std::function<QString()> text;            // the page's text as stored
  std::function<void(bool force)> capture;  // starts a thumbnail; the path comes back through thumbnailStored

  // A write sends a whole record, so the current text goes along with the path; sending `note` as
  // it is would put back the content of the last record handed over.
  void thumbnailStored(QString path) {
    Note sent = note;
    sent.content = text();
    sent.thumbnailPath = std::move(path);
    writeAside(std::move(sent));
  }
  // The editor is going: saves already asked for send `lastText`.
  void editorGone(QString lastText) {
    // The earlier callback gives an empty string once the editor is destroyed, so a late write
    // would blank the note. The text is frozen here instead.
    text = [lastText = std::move(lastText)] { return lastText; };
    // There is no page left to render; saveSucceeded tests for this before it starts a thumbnail.
    capture = nullptr;
    detachEditor();
  }

 protected:
  // Reads the page when the write is built, so edits made since the change was first marked are
  // included.
  Note prepareSave(const SaveStep&) override {
    Note sent = note;
    sent.content = text();
    return sent;
  }
  // Only a step that carried content starts a thumbnail, and it is not forced; flushPendingSaves
  // is where one is forced.
  void saveSucceeded(const SaveStep& step) override {
    if (step.content && capture) capture(false);
  }

 private:
  NoteSaveSession(Note record, Deps deps)
      : EditorSaveSession(std::move(deps), {.saveErrorPrefix = QStringLiteral("Error saving note: "),
                                            .savedMessage = {},
                                            .taskName = QStringLiteral("saving note"),
                                            .followUp = FollowUp::afterDelay}),
        note(std::move(record)) {}
};

namespace note_editor {
namespace {

const QColor kUnsaved(0xC9, 0x82, 0x1B);

}  // namespace
}  // namespace note_editor

using namespace note_editor;

NoteEditor::NoteEditor(state::Ref& ref, Note note, QString tabId, WorkspaceEditorRegistry* editors, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_note(std::move(note)),
      m_tabId(std::move(tabId)),
      m_editors(editors) {
  setObjectName(QStringLiteral("noteEditor"));
  // A QWidget subclass does not paint a style-sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  // A light page that does not follow the theme.
  setStyleSheet(QStringLiteral("QWidget#noteEditor { background: #F7F7FC; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QFrame(this);
  header->setObjectName(QStringLiteral("noteHeader"));
  header->setFixedHeight(44);
  header->setStyleSheet(QStringLiteral("QFrame#noteHeader { border-bottom: 1px solid rgba(0,0,0,0.08); }"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 0, 16, 0);
  headerRow->setSpacing(8);
  auto* icon = new QLabel(header);
  icon->setPixmap(materialIconPixmap(QStringLiteral("sticky_note_2"), themeOf(m_ref).softInk, 18));
  headerRow->addWidget(icon);
  m_name = new QLabel(header);
  // A name that contains markup, such as "<b>", is shown as typed.
  m_name->setTextFormat(Qt::PlainText);
  m_name->setStyleSheet(QStringLiteral("font-weight: 600;"));
  // An explicit minimum replaces the one the label derives from its text, so a long name is cut
  // off instead of keeping the header wide.
  m_name->setMinimumWidth(40);
  headerRow->addWidget(m_name, 1);
  m_statusMark = new QLabel(header);
  headerRow->addWidget(m_statusMark);
  m_statusSpinner = new BusyRing(themeOf(m_ref).softInk, 12, 1.6, header);
  headerRow->addWidget(m_statusSpinner);
  headerRow->addSpacing(-3);  // 5 pixels between the mark and the text
  m_statusText = new QLabel(header);
  m_statusText->setObjectName(QStringLiteral("noteSaveStatus"));
  headerRow->addWidget(m_statusText);
  column->addWidget(header);

  m_pageFrame = new QWidget(this);
  m_pageFrame->setObjectName(QStringLiteral("notePage"));
  auto* pageColumn = new QVBoxLayout(m_pageFrame);
  pageColumn->setContentsMargins(32, 24, 32, 24);
  m_page = makeRichTextField(*m_ref, m_pageFrame);
  m_page->setObjectName(QStringLiteral("noteText"));
  m_page->setPlaceholderText(QStringLiteral("Start writing your note…"));
  m_page->setFrameShape(QFrame::NoFrame);
  pageColumn->addWidget(m_page);

  // Built after the page because it takes the page as an argument, yet added to the column first
  // so that it sits above it.
  m_toolbar = new RichTextToolbar(
      themeOf(m_ref), m_page,
      {QStringLiteral("undo"), QStringLiteral("redo"), QStringLiteral("font"), QStringLiteral("size"),
       QStringLiteral("bold"), QStringLiteral("italic"), QStringLiteral("underline"), QStringLiteral("strike"),
       QStringLiteral("color"), QStringLiteral("background"), QStringLiteral("clean"), QStringLiteral("header"),
       QStringLiteral("list:ordered"), QStringLiteral("list:bullet"), QStringLiteral("blockquote"),
       QStringLiteral("indent:+1"), QStringLiteral("indent:-1"), QStringLiteral("link")},
      this);
  column->addWidget(m_toolbar);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  column->addWidget(divider);
  column->addWidget(m_pageFrame, 1);

  // The order matters. Loading comes before deltaChanged is connected, so that filling the page
  // does not count as an edit, and the session must exist before setNote, which writes the record
  // into it.
  _loadContent(m_note.content);
  _startSession();
  connect(m_page, &RichTextEditor::deltaChanged, this, [this](const Delta&, ChangeSource) { m_session->markChanged(); });
  setNote(m_note);
  _setStatus(SaveStatus::saved);
  m_statusMark->setPixmap(materialIconPixmap(QStringLiteral("check_circle"), themeOf(m_ref).softInk, 14));
  // Registered only once the session exists, since hasUnsavedChanges and flushPendingSaves use it
  // without a check. The destructor unregisters under the same tab id.
  if (m_editors) m_editors->registerDirtyAware(m_tabId, this);
}

// The page is a child widget, deleted only after this body has run, so its text can still be read
// here.
NoteEditor::~NoteEditor() {
  // A save asked for, or a thumbnail arriving, may still write: with the text as it stands now.
  m_session->editorGone(_currentText());
  if (m_editors) m_editors->unregisterDirtyAware(m_tabId, this);
}

// Gives the editor and the session the same record, so later writes carry the fresh name and
// stored fields. The record's content is not used: each write replaces it with the page's text.
void NoteEditor::setNote(Note note) {
  m_note = std::move(note);
  m_session->note = m_note;
  m_name->setText(m_note.name);
}

QString NoteEditor::statusText(SaveStatus status) {
  switch (status) {
    case SaveStatus::saved: return QStringLiteral("Saved");
    case SaveStatus::unsaved: return QStringLiteral("Unsaved changes");
    case SaveStatus::saving: return QStringLiteral("Saving…");
  }
  return {};
}

void NoteEditor::_loadContent(const std::optional<QString>& content) {
  // Missing or empty content is an empty document; text that is not a list of rich-text operations
  // opens as plain text.
  m_page->load(parseQuillDocument(content.value_or(QString())));
  // Undo starts from the loaded text, so the load itself cannot be undone.
  m_page->clearHistory();
  QTextCursor cursor = m_page->textCursor();
  cursor.movePosition(QTextCursor::Start);
  m_page->setTextCursor(cursor);
}

void NoteEditor::_startSession() {
  NoteSaveSession::Deps deps;
  deps.clock = m_ref->read(clockProvider);
  // The writes hold the studio's state, so a flush on close still reaches the server.
  deps.write = [ref = m_ref](Note note) { return detail::dropResult(NoteActions::updateNote(*ref, std::move(note))); };
  deps.autoSaveEnabled = [] { return true; };
  deps.delaySeconds = editor_session::settingsDelay(m_ref);
  deps.notify = editor_session::snackBarsOn(this, QStringLiteral("error"));
  // The session can live longer than the editor, so its callbacks hold a guarded pointer and check
  // it before each use.
  const QPointer<NoteEditor> self(this);
  deps.changed = [self] {
    if (self) self->_refreshStatus();
  };
  // The key is built from the note's id, so another session over the same note, such as one opened
  // while an earlier one is still writing, asks for the same lane.
  deps.lane = SaveLane::of(*m_ref, QStringLiteral("note:") + m_note.id.toString());
  m_session = NoteSaveSession::create(m_note, std::move(deps));
  m_session->text = [self] { return self ? self->_currentText() : QString(); };
  m_session->capture = [self](bool force) {
    if (self) self->_captureThumbnail(force);
  };
}

// Counterpart of the parse in _loadContent: what is written here is what the next opening reads.
QString NoteEditor::_currentText() const { return writeQuillDocument(m_page->delta()); }

// Text still on its way counts as unsaved, because that write has not succeeded yet.
bool NoteEditor::hasUnsavedChanges() const { return m_session->unsaved() || m_session->savingContent(); }

void NoteEditor::_refreshStatus() {
  // Unsaved is tested first: typing during a save makes both conditions true, and the header then
  // shows "Unsaved changes" rather than "Saving…".
  _setStatus(m_session->unsaved()           ? SaveStatus::unsaved
             : m_session->savingContent() ? SaveStatus::saving
                                           : SaveStatus::saved);
}

void NoteEditor::_setStatus(SaveStatus status) {
  const Theme& theme = themeOf(m_ref);
  m_status = status;
  const QColor color = status == SaveStatus::unsaved ? kUnsaved : theme.softInk;
  m_statusText->setText(statusText(status));
  m_statusText->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 500;").arg(color.name()));
  // The spinner and the mark swap places, so exactly one of them is visible in any state.
  m_statusSpinner->setVisible(status == SaveStatus::saving);
  m_statusMark->setVisible(status != SaveStatus::saving);
  m_statusMark->setPixmap(materialIconPixmap(
      status == SaveStatus::unsaved ? QStringLiteral("edit") : QStringLiteral("check_circle"), color, 14));
}

void NoteEditor::_captureThumbnail(bool force) {
  const auto service = m_ref->read(thumbnailServiceProvider);
  if (!service) return;
  // Held weakly and without the editor: a thumbnail that arrives after the tab closed is still
  // stored if the session is alive, and is dropped otherwise.
  const std::weak_ptr<NoteSaveSession> session = m_session;
  // The capture lives in the closure, not in the coroutine. The body never suspends, so `session`
  // is read while the closure exists; a co_await added before that read would need a copy taken
  // first.
  ThumbnailService::OnUploaded onUploaded = [session](QString path) -> QCoro::Task<void> {
    // Joins the note's writes; its outcome is not shown.
    if (auto s = session.lock()) s->thumbnailStored(std::move(path));
    co_return;
  };
  // Only the page frame is rendered, without header or toolbar. It is passed as a guarded pointer
  // because the widget may go before the capture is done.
  startBackground(QStringLiteral("capturing a note thumbnail"),
                  service->capture(m_note.id, QPointer<QWidget>(m_pageFrame), std::move(onUploaded), force));
}

void NoteEditor::flushPendingSaves() {
  // Written after a save in flight, never beside it.
  if (m_session->flush()) _captureThumbnail(true);
}

// Tab content ----------------------------------------------------------------------------------------

NoteTabContent::NoteTabContent(const WorkspaceTabContentContext& context, QWidget* parent)
    : QWidget(parent), m_ref(context.ref->shared_from_this()), m_context(context) {
  setObjectName(QStringLiteral("noteTabContent"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The watcher must exist before the first render, which reads the notes through it.
  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { render(); });
  render();
}

// Until an editor exists, each pass picks a spinner, a message or the editor anew. After that a
// pass only forwards the fresh record, so a reload never replaces the page being typed in.
void NoteTabContent::render() {
  const auto& notes = m_watcher->watch(notesProvider(m_context.projectId));
  if (m_editor) {
    // The editor keeps its document; the fresh record brings the name and the stored fields.
    if (notes.value) {
      // If the note has left the list nothing matches, and the editor keeps its last record and
      // its text.
      for (const Note& note : *notes.value)
        if (note.id == m_context.targetId) m_editor->setNote(note);
    }
    return;
  }
  QWidget* next = nullptr;
  // A list that has a value while it reloads counts as ready. A load that ended without a value
  // falls through as an empty list and shows "Note not found".
  if (!m_context.projectId || (!notes.value && notes.isLoading())) {
    next = new WorkspaceTabLoading(themeOf(m_ref), this);
  } else {
    const std::vector<Note> list = notes.value.value_or(std::vector<Note>{});
    const auto found = std::find_if(list.begin(), list.end(), [&](const Note& n) { return n.id == m_context.targetId; });
    if (found == list.end()) {
      next = new WorkspaceTabMessage(themeOf(m_ref), QStringLiteral("Note not found"), this);
    } else {
      m_editor = new NoteEditor(*m_ref, *found, m_context.tabId, m_context.editors, this);
      next = m_editor;
    }
  }
  if (m_placeholder) {
    // Taken out of the layout at once, because deleteLater leaves the widget alive until the event
    // loop runs again.
    layout()->removeWidget(m_placeholder);
    m_placeholder->deleteLater();
  }
  // Holds only a spinner or a message, the widgets a later pass may delete; it is null once the
  // editor is in place.
  m_placeholder = next == m_editor ? nullptr : next;
  layout()->addWidget(next);
}

void addNoteTabContent(WorkspaceTabContentBuilders& builders) {
  builders.set(WorkspaceTabKind::note, [](const WorkspaceTabContentContext& context, QWidget* parent) {
    // The content follows the notes list itself: a project reload needs no rebuild.
    return WorkspaceTabContent{new NoteTabContent(context, parent), [](const WorkspaceTabContentContext&) {}};
  });
}

}  // namespace qv
