#include "studio/planning/notes/note_editor.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/rich_text_field.h"
#include "studio/components/rich_text_toolbar.h"
#include "studio/components/snack_bar_host.h"
#include "studio/components/workspace_tabs/workspace_tab_widgets.h"
#include "studio/providers/auto_save_delay_notifier.h"
#include "studio/providers/clock_provider.h"
#include "studio/providers/note_provider.h"
#include "studio/services/thumbnail_service.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_colors.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QTextCursor>
#include <QVBoxLayout>

#include <deque>

namespace qv {

class NoteWriteChain;

namespace {
// The write chain of each note with writes running, per container.
using NoteWriteChains = QHash<QString, std::weak_ptr<NoteWriteChain>>;
const state::Provider<std::shared_ptr<NoteWriteChains>> noteWriteChainsProvider(
    [](state::Ref&) { return std::make_shared<NoteWriteChains>(); }, {.name = QStringLiteral("noteWriteChainsProvider")});
}  // namespace

// The writes of one note, one at a time in the order they were asked for. Shared by every editor
// of the note (a reloaded tab makes a new editor while the old one's flush may still run) and kept
// alive by the writes it holds.
class NoteWriteChain : public std::enable_shared_from_this<NoteWriteChain> {
 public:
  using Done = std::function<void(std::exception_ptr)>;

  static std::shared_ptr<NoteWriteChain> forNote(state::Ref& ref, const Uuid& noteId) {
    NoteWriteChains& chains = *ref.read(noteWriteChainsProvider);
    const QString key = noteId.toString();
    if (auto existing = chains.value(key).lock()) return existing;
    auto fresh = std::make_shared<NoteWriteChain>();
    chains.insert(key, fresh);
    return fresh;
  }

  void push(std::shared_ptr<state::Ref> ref, Note note, Done done) {
    m_jobs.push_back({std::move(ref), std::move(note), std::move(done)});
    if (!m_running) startBackground(QStringLiteral("saving note"), drain(shared_from_this()));
  }
  bool isRunning() const { return m_running; }

 private:
  struct Job {
    std::shared_ptr<state::Ref> ref;
    Note note;
    Done done;
  };

  static QCoro::Task<void> drain(std::shared_ptr<NoteWriteChain> self) {
    self->m_running = true;
    while (!self->m_jobs.empty()) {
      Job job = std::move(self->m_jobs.front());
      self->m_jobs.pop_front();
      std::exception_ptr failure;
      try {
        auto write = NoteActions::updateNote(*job.ref, std::move(job.note));
        co_await std::move(write);
      } catch (...) {
        failure = std::current_exception();
      }
      if (job.done) job.done(failure);
    }
    self->m_running = false;
  }

  std::deque<Job> m_jobs;
  bool m_running = false;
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
      m_editors(editors),
      m_chain(NoteWriteChain::forNote(ref, m_note.id)) {
  setObjectName(QStringLiteral("noteEditor"));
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
  icon->setPixmap(materialIconPixmap(QStringLiteral("sticky_note_2"), QuorvantaColors::softInk, 18));
  headerRow->addWidget(icon);
  m_name = new QLabel(header);
  m_name->setTextFormat(Qt::PlainText);
  m_name->setStyleSheet(QStringLiteral("font-weight: 600;"));
  m_name->setMinimumWidth(40);
  headerRow->addWidget(m_name, 1);
  m_statusMark = new QLabel(header);
  headerRow->addWidget(m_statusMark);
  m_statusSpinner = new BusyRing(QuorvantaColors::softInk, 12, 1.6, header);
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

  m_toolbar = new RichTextToolbar(
      m_page,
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

  _loadContent(m_note.content);
  connect(m_page, &RichTextEditor::deltaChanged, this, [this](const Delta&, ChangeSource) { _onChanged(); });
  setNote(m_note);
  _setStatus(SaveStatus::saved);
  m_statusMark->setPixmap(materialIconPixmap(QStringLiteral("check_circle"), QuorvantaColors::softInk, 14));
  if (m_editors) m_editors->registerDirtyAware(m_tabId, this);
}

NoteEditor::~NoteEditor() {
  m_autosaveTimer.reset();
  if (m_editors) m_editors->unregisterDirtyAware(m_tabId, this);
}

void NoteEditor::setNote(Note note) {
  m_note = std::move(note);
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
  m_page->clearHistory();
  QTextCursor cursor = m_page->textCursor();
  cursor.movePosition(QTextCursor::Start);
  m_page->setTextCursor(cursor);
}

void NoteEditor::_onChanged() {
  m_dirty = true;
  _setStatus(SaveStatus::unsaved);
  _triggerAutosave();
}

void NoteEditor::_triggerAutosave() {
  m_autosaveTimer.reset();
  const int seconds = autoSaveDelaySeconds(*m_ref);
  Clock* clock = m_ref->read(clockProvider);
  const QPointer<NoteEditor> self(this);
  m_autosaveTimer = clock->singleShot(std::chrono::seconds(seconds), [self] {
    if (self) self->_save();
  });
}

Note NoteEditor::_noteWithCurrentText() const {
  Note copy = m_note;
  copy.content = writeQuillDocument(m_page->delta());
  return copy;
}

void NoteEditor::_save() {
  if (!m_dirty) return;
  if (m_saving) {
    m_rearm = true;
    return;
  }
  m_saving = true;
  m_dirty = false;
  _setStatus(SaveStatus::saving);
  const QPointer<NoteEditor> self(this);
  m_chain->push(m_ref, _noteWithCurrentText(), [self](std::exception_ptr failure) {
    if (self) self->_saveEnded(failure);
  });
}

void NoteEditor::_saveEnded(std::exception_ptr failure) {
  m_saving = false;
  if (failure) {
    m_dirty = true;
    _setStatus(SaveStatus::unsaved);
  } else {
    _captureThumbnail(false);
    _setStatus(m_dirty ? SaveStatus::unsaved : SaveStatus::saved);
  }
  if (m_rearm && m_dirty) _triggerAutosave();
  m_rearm = false;
}

void NoteEditor::_setStatus(SaveStatus status) {
  m_status = status;
  const QColor color = status == SaveStatus::unsaved ? kUnsaved : QuorvantaColors::softInk;
  m_statusText->setText(statusText(status));
  m_statusText->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 500;").arg(color.name()));
  m_statusSpinner->setVisible(status == SaveStatus::saving);
  m_statusMark->setVisible(status != SaveStatus::saving);
  m_statusMark->setPixmap(materialIconPixmap(
      status == SaveStatus::unsaved ? QStringLiteral("edit") : QStringLiteral("check_circle"), color, 14));
}

void NoteEditor::_captureThumbnail(bool force) {
  const auto service = m_ref->read(thumbnailServiceProvider);
  if (!service) return;
  const QPointer<NoteEditor> self(this);
  const std::shared_ptr<NoteWriteChain> chain = m_chain;
  const std::shared_ptr<state::Ref> ref = m_ref;
  ThumbnailService::OnUploaded onUploaded = [self, chain, ref](QString path) -> QCoro::Task<void> {
    if (self) {
      Note withThumbnail = self->_noteWithCurrentText();
      withThumbnail.thumbnailPath = path;
      // Joins the note's writes; its outcome is not shown.
      chain->push(ref, std::move(withThumbnail), {});
    }
    co_return;
  };
  startBackground(QStringLiteral("capturing a note thumbnail"),
                  service->capture(m_note.id, QPointer<QWidget>(m_pageFrame), std::move(onUploaded), force));
}

void NoteEditor::flushPendingSaves() {
  m_autosaveTimer.reset();
  if (!m_dirty) return;
  // Written after a save in flight, never beside it; a failure is told in the window, which may
  // outlive this editor.
  const QPointer<QWidget> window = this->window();
  m_chain->push(m_ref, _noteWithCurrentText(), [window](std::exception_ptr failure) {
    if (!failure) return;
    const QString message = QStringLiteral("Error saving note: ") + describeException(failure);
    if (window) SnackBarHost::showMessage(window, message, SnackBarHost::kDefaultDuration, QStringLiteral("error"));
    else qWarning().noquote() << message;
  });
  _captureThumbnail(true);
}

// Tab content ----------------------------------------------------------------------------------------

NoteTabContent::NoteTabContent(const WorkspaceTabContentContext& context, QWidget* parent)
    : QWidget(parent), m_ref(context.ref->shared_from_this()), m_context(context) {
  setObjectName(QStringLiteral("noteTabContent"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { render(); });
  render();
}

void NoteTabContent::render() {
  const auto& notes = m_watcher->watch(notesProvider(m_context.projectId));
  if (m_editor) {
    // The editor keeps its document; the fresh record brings the name and the stored fields.
    if (notes.value) {
      for (const Note& note : *notes.value)
        if (note.id == m_context.targetId) m_editor->setNote(note);
    }
    return;
  }
  QWidget* next = nullptr;
  if (!m_context.projectId || (!notes.value && notes.isLoading())) {
    next = new WorkspaceTabLoading(this);
  } else {
    const std::vector<Note> list = notes.value.value_or(std::vector<Note>{});
    const auto found = std::find_if(list.begin(), list.end(), [&](const Note& n) { return n.id == m_context.targetId; });
    if (found == list.end()) {
      next = new WorkspaceTabMessage(QStringLiteral("Note not found"), this);
    } else {
      m_editor = new NoteEditor(*m_ref, *found, m_context.tabId, m_context.editors, this);
      next = m_editor;
    }
  }
  if (m_placeholder) {
    layout()->removeWidget(m_placeholder);
    m_placeholder->deleteLater();
  }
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
