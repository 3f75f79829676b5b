#include "studio/manuscript/document_editor_state.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/clock_provider.h"
#include "platform/state/ref.h"
#include "studio/components/editor_session/editor_save_session.h"
#include "studio/components/editor_session/editor_session_deps.h"
#include "studio/frame/title_bar/top_window_bar.h"
#include "studio/local/cache_store.h"
#include "studio/manuscript/manuscript_editor_seams.h"
#include "studio/manuscript/scene_text_keeper.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/live_reload_notifier.h"
#include "studio/providers/pending_scene_saves.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/scene_word_count_overrides.h"
#include "studio/providers/write_queue_notifier.h"

#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace qv {

namespace document_editor_state {
namespace {

bool idsContain(const std::vector<Uuid>& ids, const Uuid& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

void addIdOnce(std::vector<Uuid>& ids, const Uuid& id) {
  if (!idsContain(ids, id)) ids.push_back(id);
}

void removeId(std::vector<Uuid>& ids, const Uuid& id) { ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end()); }

// Reports a scene editor's focus to the state.
class FocusForwarder : public QObject {
 public:
  FocusForwarder(QObject* parent, std::function<void()> onFocus) : QObject(parent), m_onFocus(std::move(onFocus)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) m_onFocus();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> m_onFocus;
};

// Every live editor state of the process, for the flush when the studio quits.
std::vector<QPointer<DocumentEditorState>>& liveEditorStates() {
  static std::vector<QPointer<DocumentEditorState>> states;
  return states;
}

}  // namespace
}  // namespace document_editor_state

using document_editor_state::addIdOnce;
using document_editor_state::idsContain;
using document_editor_state::removeId;

// One write of a scene: its text and counts as the editor had them when the write was made ready.
struct DocumentEditorState::SceneSave {
  QString content;
  int words = 0;
  int diff = 0;
  int characters = 0;
  quint64 generation = 0;
  std::optional<QString> tabKey;
  // When the text was taken, among the copies of it the editor kept against a crash.
  SceneTextKeeper::Taken taken;
  // Readers of the scene wait from the moment the write is made ready until its text is on the server
  // or in the offline queue.
  std::shared_ptr<PendingSceneSave> pending;
};

namespace document_editor_state {
namespace {

// The saving of one scene: the editor save session over the scene's text. `current` reads what the
// editor holds now; once the editor has gone, a save already asked for sends the text it last had.
class SceneSaveSession : public EditorSaveSession<DocumentEditorState::SceneSave> {
 public:
  using SceneSave = DocumentEditorState::SceneSave;

  static std::shared_ptr<SceneSaveSession> create(Deps deps, std::shared_ptr<PendingSceneSaves> pending, Uuid sceneId,
                                                  std::function<SceneSave()> current) {
    return std::shared_ptr<SceneSaveSession>(
        new SceneSaveSession(std::move(deps), std::move(pending), sceneId, std::move(current)));
  }

  // The scene's stored text could not be read (`failed`), or has been read after all.
  void setLoadFailed(bool failed) {
    setLoadError(failed ? std::optional<QString>(QStringLiteral("the scene's text could not be loaded")) : std::nullopt);
  }
  // The stored text took the editor's place: nothing unsaved, no timer, no follow-up save.
  void textLoaded() { startOver(); }
  // The editor is going: saves already asked for send `last` (none: the editor held no text).
  void editorGone(std::optional<SceneSave> last) {
    m_current = nullptr;
    m_last = std::move(last);
    detachEditor();
  }

 protected:
  SceneSave prepareSave(const SaveStep&) override {
    std::optional<SceneSave> next = m_current ? std::optional<SceneSave>(m_current()) : m_last;
    if (!next) throw std::runtime_error("the scene's editor has closed");
    // Without the editor, the words added count from the write that reached the server last, as the
    // editor would have counted them.
    if (!m_current && m_savedWords) next->diff = next->words - *m_savedWords;
    m_writingWords = next->words;
    next->pending = std::make_shared<PendingSceneSave>(m_pending, m_sceneId);
    return std::move(*next);
  }
  void saveSucceeded(const SaveStep&) override { m_savedWords = m_writingWords; }

 private:
  SceneSaveSession(Deps deps, std::shared_ptr<PendingSceneSaves> pending, Uuid sceneId,
                   std::function<SceneSave()> current)
      : EditorSaveSession(std::move(deps), {.saveErrorPrefix = QStringLiteral("Error saving scene: "),
                                            .savedMessage = {},
                                            .taskName = QStringLiteral("saving a scene"),
                                            .followUp = FollowUp::atOnce}),
        m_pending(std::move(pending)),
        m_sceneId(sceneId),
        m_current(std::move(current)) {}

  std::shared_ptr<PendingSceneSaves> m_pending;
  Uuid m_sceneId;
  std::function<SceneSave()> m_current;
  std::optional<SceneSave> m_last;
  int m_writingWords = 0;
  std::optional<int> m_savedWords;  // the words of the last write that reached the server or the queue
};

}  // namespace
}  // namespace document_editor_state

using document_editor_state::SceneSaveSession;

struct DocumentEditorState::SceneSlot {
  QPointer<RichTextEditor> editor;
  std::shared_ptr<SceneSpellChecker> spellChecker;
  QMetaObject::Connection docSubscription;
  // Keeps the scene's autosave timer and the order of its writes.
  std::shared_ptr<SceneSaveSession> saves;
  std::optional<QString> lastSavedLabel;
  int words = 0;
  int characters = 0;
  std::optional<int> savedWords;
  int diff = 0;
  // Raised by every change the author made; a save clears the dirty mark only for the generation it sent.
  quint64 generation = 0;
  // Why the last save failed (neither the server nor the offline queue took the text), until one works.
  std::optional<QString> saveError;
  std::unique_ptr<TimerHandle> retryTimer;
  // Puts the unsaved text on disk a moment after the last change, so a crash loses none of it.
  std::unique_ptr<TimerHandle> keepTimer;
  // Puts it there while the author types on: started by the first change since the last keep and
  // never moved by the changes after it.
  std::unique_ptr<TimerHandle> keepDeadline;
  bool loadFailed = false;
  state::Subscription loadSubscription;
};

// What an in-flight save may still reach once it ends; the editor may be gone by then.
struct DocumentEditorState::SaveLink {
  DocumentEditorState* state = nullptr;
  // Tells this editor's copies of a scene from another editor's.
  quint64 serial = 0;
};

// The title bar adds the editors' unsaved words to the project's saved total; a studio that opened
// straight into the workspace has had no total reported yet, so the first scene loaded asks for it.
static QCoro::Task<void> reportProjectTotalOnce(std::shared_ptr<state::Ref> ref) {
  const auto bar = ref->read(topWindowBarStateProvider);
  const auto profile = appContextAuthor(*ref);
  if (bar->hasSavedWordCount() || !profile || !profile->currentProjectId) co_return;
  auto total = ProjectActions::getProjectWordCount(*ref, *profile->currentProjectId);
  const auto counts = co_await std::move(total);
  if (!bar->hasSavedWordCount()) bar->setWordCount(int(counts.first));
}

struct DocumentEditorSaves {
  // One write of the scene's session. Holds no editor: the write, the cache, the title bar and the
  // sibling reload finish without it. Throws when neither the server nor the offline queue took the text.
  static QCoro::Task<void> write(std::shared_ptr<state::Ref> ref, std::shared_ptr<DocumentEditorState::SaveLink> link,
                                 Uuid sceneId, DocumentEditorState::SceneSave save) {
    const QString& content = save.content;
    const int words = save.words;
    const int diff = save.diff;
    const int characters = save.characters;
    std::optional<Timestamp> savedAt;
    std::exception_ptr failure;
    try {
      auto save = ProjectActions::saveSceneContent(*ref, sceneId, content, words, diff, characters);
      savedAt = co_await std::move(save);
    } catch (...) {
      failure = std::current_exception();
    }
    bool queuedInstead = false;
    if (failure) {
      qDebug().noquote() << QStringLiteral("Error saving scene: ") + describeException(failure);
      // The text is never held in memory alone: it goes to the cache and the offline queue at once,
      // which sends it when the server answers again.
      try {
        auto queue = ProjectActions::queueSceneContent(*ref, sceneId, content, words, diff, characters);
        savedAt = co_await std::move(queue);
        queuedInstead = true;
        failure = nullptr;
      } catch (...) {
        failure = std::current_exception();
        qDebug().noquote() << QStringLiteral("Error queueing scene: ") + describeException(failure);
      }
    }
    if (failure) {
      // Neither the server nor the disk took it: the editor keeps the text and says why.
      if (link->state)
        link->state->_onSaveEnded(sceneId, false, std::nullopt, words, save.generation, describeException(failure));
      std::rethrow_exception(failure);
    }
    // The text is on the server or in the queue: the copy kept against a crash has done its work, and so
    // has every older one. The scene's readers wait for the drop, so none of them queues that copy again.
    try {
      SceneTextKeeper::of(sceneId)->forget(ref->read(cacheStoreProvider), content, save.taken, save.pending);
    } catch (...) {
      // No disk cache: nothing was kept.
    }
    // Offline the project's total is not asked for: the call would only wait for a server that is away.
    bool totalRead = false;
    if (const auto profile = appContextAuthor(*ref); !queuedInstead && profile && profile->currentProjectId) {
      try {
        auto total = ProjectActions::getProjectWordCount(*ref, *profile->currentProjectId);
        const auto counts = co_await std::move(total);
        ref->read(topWindowBarStateProvider)->setWordCount(int(counts.first));
        totalRead = true;
        ref->invalidate(authorDailyWordGoalProvider);
      } catch (...) {
        // The title bar's total is a courtesy: the save itself succeeded.
      }
    }
    // Without a fresh total, the words this save added move the saved total, so the bar keeps counting
    // them once they no longer count as unsaved.
    if (!totalRead) ref->read(topWindowBarStateProvider)->addSavedWords(diff);
    if (!link->state) ref->read(topWindowBarStateProvider)->setUnsavedWords(sceneId, 0);
    ref->read(topWindowBarStateProvider)->setLastSaved(savedAt ? *savedAt : ref->read(clockProvider)->now());
    ref->invalidate(sceneContentProvider(sceneId));
    try {
      startBackground(QStringLiteral("reloading the scene's other tabs"),
                      ref->notifier(liveReloadProvider).reloadSiblingScene(sceneId, save.tabKey.value_or(QString())));
    } catch (...) {
      // The container is gone: there are no other tabs to reload.
    }
    if (link->state) link->state->_onSaveEnded(sceneId, true, savedAt, words, save.generation, std::nullopt);
  }
};

DocumentEditorState::DocumentEditorState(state::Ref& ref, DocumentEditorConfig config, QObject* parent)
    : QObject(parent),
      m_ref(ref.root()),
      m_seams(ref.read(manuscriptEditorSeamsProvider)),
      m_config(std::move(config)),
      m_link(std::make_shared<SaveLink>()) {
  m_link->state = this;
  static quint64 editors = 0;
  m_link->serial = ++editors;
  auto& live = document_editor_state::liveEditorStates();
  std::erase_if(live, [](const QPointer<DocumentEditorState>& p) { return p.isNull(); });
  live.emplace_back(this);
}

DocumentEditorState::~DocumentEditorState() { dispose(); }

void DocumentEditorState::bumpRevision() {
  ++m_revision;
  emit revisionChanged();
}

std::vector<Scene> DocumentEditorState::renderedScenes() const {
  std::vector<Scene> scenes;
  if (!m_config.chapter || !m_config.chapter->scenes) return scenes;
  for (const Scene& scene : *m_config.chapter->scenes) {
    if (!m_config.sceneId || scene.id == *m_config.sceneId) scenes.push_back(scene);
  }
  return scenes;
}

std::optional<Uuid> DocumentEditorState::focusedSceneId() const {
  if (m_focusedScene) return m_focusedScene;
  if (m_config.sceneId) return m_config.sceneId;
  const auto scenes = renderedScenes();
  if (!scenes.empty()) return scenes.front().id;
  return std::nullopt;
}

DocumentEditorState::SceneSlot& DocumentEditorState::slot(const Uuid& sceneId) {
  auto& entry = m_slots[sceneId];
  if (!entry) {
    entry = std::make_unique<SceneSlot>();
    SceneSaveSession::Deps deps;
    deps.clock = m_ref->read(clockProvider);
    deps.write = [ref = m_ref, link = m_link, sceneId](SceneSave save) {
      return DocumentEditorSaves::write(ref, link, sceneId, std::move(save));
    };
    deps.autoSaveEnabled = [] { return true; };
    // Read at every change, so a new setting applies from the next change on.
    deps.delaySeconds = editor_session::settingsDelay(m_ref);
    deps.changed = [link = m_link] {
      if (link->state) emit link->state->statusChanged();
    };
    // Two tabs showing one scene send their writes of it one after the other.
    deps.lane = SaveLane::of(*m_ref, QStringLiteral("scene:") + sceneId.toString());
    entry->saves = SceneSaveSession::create(std::move(deps), m_ref->read(pendingSceneSavesProvider), sceneId,
                                            [link = m_link, sceneId] {
                                              if (!link->state) throw std::runtime_error("the scene's editor has closed");
                                              return link->state->_sceneSave(sceneId);
                                            });
  }
  return *entry;
}

const DocumentEditorState::SceneSlot* DocumentEditorState::findSlot(const Uuid& sceneId) const {
  const auto at = m_slots.find(sceneId);
  return at == m_slots.end() ? nullptr : at->second.get();
}

RichTextEditor* DocumentEditorState::controllerFor(const Uuid& sceneId) const {
  const SceneSlot* s = findSlot(sceneId);
  return s ? s->editor.data() : nullptr;
}

RichTextEditor& DocumentEditorState::ensureController(const Uuid& sceneId) {
  SceneSlot& s = slot(sceneId);
  if (!s.editor) {
    s.editor = new RichTextEditor();
    s.editor->setObjectName(QStringLiteral("sceneEditor_") + sceneId.toString());
    s.editor->installEventFilter(new document_editor_state::FocusForwarder(s.editor, [this, sceneId] {
      onSceneFocused(sceneId);
    }));
  }
  s.editor->setReadOnly(m_config.readOnly || s.loadFailed);
  if (!m_config.readOnly && !s.spellChecker && !m_disposed) {
    s.spellChecker = m_seams->makeSpellChecker(*m_ref, *s.editor);
    if (s.spellChecker) s.spellChecker->setUnderlinesEnabled(m_seams->spellUnderlinesEnabled(*m_ref));
  }
  return *s.editor;
}

SceneSpellChecker* DocumentEditorState::spellCheckerFor(const Uuid& sceneId) const {
  const SceneSlot* s = findSlot(sceneId);
  return s ? s->spellChecker.get() : nullptr;
}

bool DocumentEditorState::isLoaded(const Uuid& sceneId) const { return idsContain(m_loadedScenes, sceneId); }
bool DocumentEditorState::isDirty(const Uuid& sceneId) const { return idsContain(m_dirtyScenes, sceneId); }
bool DocumentEditorState::isSaving(const Uuid& sceneId) const {
  const SceneSlot* s = findSlot(sceneId);
  return s && s->saves->saving();
}

bool DocumentEditorState::loadFailed(const Uuid& sceneId) const {
  const SceneSlot* s = findSlot(sceneId);
  return s && s->loadFailed;
}

int DocumentEditorState::wordCount(const Uuid& sceneId) const {
  const SceneSlot* s = findSlot(sceneId);
  return s ? s->words : 0;
}

int DocumentEditorState::characterCount(const Uuid& sceneId) const {
  const SceneSlot* s = findSlot(sceneId);
  return s ? s->characters : 0;
}

int DocumentEditorState::wordCountDiff(const Uuid& sceneId) const {
  const SceneSlot* s = findSlot(sceneId);
  return s ? s->diff : 0;
}

std::optional<int> DocumentEditorState::savedWordCount(const Uuid& sceneId) const {
  const SceneSlot* s = findSlot(sceneId);
  return s ? s->savedWords : std::nullopt;
}

std::optional<QString> DocumentEditorState::lastSavedLabel(const Uuid& sceneId) const {
  const SceneSlot* s = findSlot(sceneId);
  return s ? s->lastSavedLabel : std::nullopt;
}

void DocumentEditorState::setLastSavedLabel(const Uuid& sceneId, std::optional<QString> label) {
  if (m_disposed) return;
  slot(sceneId).lastSavedLabel = std::move(label);
  emit statusChanged();
}

std::optional<QString> DocumentEditorState::saveError(const Uuid& sceneId) const {
  const SceneSlot* s = findSlot(sceneId);
  return s ? s->saveError : std::nullopt;
}

bool DocumentEditorState::waitsInQueue(const Uuid& sceneId) const {
  if (m_disposed) return false;
  try {
    return queuedSceneText(m_ref->read(writeQueueProvider).pending, sceneId).has_value();
  } catch (...) {
    return false;  // a studio without an offline queue (no disk cache) has nothing waiting
  }
}

bool DocumentEditorState::hasAutosavePending(const Uuid& sceneId) const {
  const SceneSlot* s = findSlot(sceneId);
  return s && s->saves->timerRunning();
}

// ---- loading ----

void DocumentEditorState::watchSceneContent(const Uuid& sceneId) {
  if (m_disposed || isLoaded(sceneId)) return;
  SceneSlot& s = slot(sceneId);
  if (s.loadSubscription.isActive()) return;
  using Value = state::AsyncValue<std::optional<QString>>;
  s.loadSubscription = m_ref->listen(
      sceneContentProvider(sceneId),
      [this, sceneId](const Value*, const Value& next) {
        if (m_disposed || isLoaded(sceneId)) return;
        if (next.hasError()) {
          SceneSlot& failed = slot(sceneId);
          if (!failed.loadFailed) {
            failed.loadFailed = true;
            failed.saves->setLoadFailed(true);
            if (failed.editor) failed.editor->setReadOnly(true);
            emit layoutChanged();
          }
          return;
        }
        if (!next.hasData()) return;
        const std::optional<QString> text = *next.value;
        // Installed after the current frame, when the scene is still waiting for it.
        _afterFrame([this, sceneId, text] {
          if (isLoaded(sceneId)) return;
          onSceneDataLoaded(sceneId, text);
        });
      },
      /*fireImmediately=*/true);
}

void DocumentEditorState::retryLoad(const Uuid& sceneId) {
  if (m_disposed) return;
  SceneSlot& s = slot(sceneId);
  s.loadFailed = false;
  s.saves->setLoadFailed(false);
  if (s.editor) s.editor->setReadOnly(m_config.readOnly);
  emit layoutChanged();
  m_ref->invalidate(sceneContentProvider(sceneId));
  watchSceneContent(sceneId);
}

void DocumentEditorState::onSceneDataLoaded(const Uuid& sceneId, const std::optional<QString>& text) {
  if (m_disposed) return;
  RichTextEditor& editor = ensureController(sceneId);
  SceneSlot& s = slot(sceneId);
  s.loadFailed = false;
  s.saves->setLoadFailed(false);
  s.saves->textLoaded();
  editor.setReadOnly(m_config.readOnly);
  editor.load(text && !text->isEmpty() ? parseQuillDocument(*text) : parseQuillDocument(QString()));
  editor.setSelection({0, 0});
  addIdOnce(m_loadedScenes, sceneId);
  _removeDirty(sceneId);
  _recount(sceneId);
  s.savedWords = s.words;
  s.diff = 0;
  _publishCounts(sceneId, /*loaded=*/true);
  if (!m_config.readOnly && !std::exchange(m_askedProjectTotal, true)) {
    try {
      if (!m_ref->read(topWindowBarStateProvider)->hasSavedWordCount())
        startBackground(QStringLiteral("reading the project's word count"), reportProjectTotalOnce(m_ref));
    } catch (...) {
      // No title bar state in this container.
    }
  }
  _setupDocumentListeners(sceneId);
  s.loadSubscription.close();
  const auto scenes = renderedScenes();
  if (!m_focusedScene && (scenes.empty() || scenes.front().id == sceneId)) {
    _setFocusedScene(sceneId);
    _bindSpellChecker(sceneId);
  }
  std::optional<PendingHighlight> highlight;
  if (m_pendingHighlight && m_pendingHighlight->sceneId == sceneId) {
    highlight = m_pendingHighlight;
    m_pendingHighlight.reset();
  }
  emit layoutChanged();
  emit statusChanged();
  _afterFrame([this, sceneId, highlight] {
    bumpRevision();
    m_seams->scheduleMentionScan(*this, sceneId);
    if (highlight) {
      selectAndScrollToAnchor(highlight->offset, highlight->length, sceneId);
    } else if (!isChapterMode()) {
      emit scrollToSceneRequested(sceneId);
    }
  });
}

// ---- changes ----

void DocumentEditorState::_setupDocumentListeners(const Uuid& sceneId) {
  SceneSlot& s = slot(sceneId);
  QObject::disconnect(s.docSubscription);
  if (!s.editor) return;
  s.docSubscription = connect(s.editor, &RichTextEditor::deltaChanged, this,
                              [this, sceneId](const Delta&, ChangeSource source) { _onDocumentChanged(sceneId, source); });
  _setupTrackChangesListener(sceneId);
  m_seams->installTrackChanges(*this, sceneId);
}

void DocumentEditorState::_onDocumentChanged(const Uuid& sceneId, ChangeSource source) {
  if (m_disposed || source == ChangeSource::Silent) return;
  if (m_config.readOnly || loadFailed(sceneId)) return;
  _markDirty(sceneId);
  SceneSlot& s = slot(sceneId);
  Clock* clock = m_ref->read(clockProvider);
  s.keepTimer = clock->singleShot(kKeepDelay, [this, sceneId] { _keepUnsaved(sceneId); });
  if (!s.keepDeadline || !s.keepDeadline->isActive())
    s.keepDeadline = clock->singleShot(kKeepAtLatest, [this, sceneId] { _keepUnsaved(sceneId); });
  m_seams->scheduleMentionScan(*this, sceneId);
}

void DocumentEditorState::_keepUnsaved(const Uuid& id) {
  if (m_disposed) return;
  // A copy: `id` may live in the timer being cancelled below.
  const Uuid sceneId = id;
  SceneSlot& s = slot(sceneId);
  // Whichever timer fires keeps every change so far; the next change starts both afresh.
  s.keepTimer.reset();
  s.keepDeadline.reset();
  if (!isDirty(sceneId) || !s.editor) return;
  try {
    const CacheStore cache = m_ref->read(cacheStoreProvider);
    UnsavedSceneText kept{writeQuillDocument(s.editor->delta()), s.words, s.diff, s.characters};
    if (const auto author = appContextAuthor(*m_ref)) kept.userId = author->id.toString();
    SceneTextKeeper::of(sceneId)->keep(cache, std::move(kept), m_link->serial);
  } catch (...) {
    // No disk cache in this studio: the autosave is the only copy.
  }
}

void DocumentEditorState::_markDirty(const Uuid& sceneId) {
  SceneSlot& s = slot(sceneId);
  ++s.generation;
  addIdOnce(m_dirtyScenes, sceneId);
  _recount(sceneId);
  s.diff = s.words - s.savedWords.value_or(0);
  _publishCounts(sceneId, /*loaded=*/false);
  // Unsaved for the session too: its autosave delay starts over.
  s.saves->markChanged();
  emit statusChanged();
}

void DocumentEditorState::_publishCounts(const Uuid& sceneId, bool loaded) {
  if (m_disposed || m_config.readOnly) return;
  const SceneSlot& s = slot(sceneId);
  try {
    // A freshly loaded scene whose record already says as much changes nothing for the tree.
    const SceneWordCounts& published = m_ref->read(sceneWordCountOverridesProvider);
    std::optional<std::int64_t> known = published.of(sceneId);
    std::optional<std::int64_t> knownCharacters = published.charactersOf(sceneId);
    if (!known && loaded) {
      for (const Scene& scene : renderedScenes())
        if (scene.id == sceneId) {
          known = scene.wordCount;
          knownCharacters = scene.characterCount;
        }
    }
    if (known != s.words || knownCharacters != s.characters)
      m_ref->notifier(sceneWordCountOverridesProvider).set(sceneId, s.words, s.characters);
    m_ref->read(topWindowBarStateProvider)->setUnsavedWords(sceneId, s.words - s.savedWords.value_or(s.words));
  } catch (...) {
    // A container without these providers (a bare test) shows the editor's own count only.
  }
}

void DocumentEditorState::_recount(const Uuid& sceneId) {
  SceneSlot& s = slot(sceneId);
  if (!s.editor) {
    s.words = s.characters = 0;
    return;
  }
  const QString text = plainText(s.editor->delta());
  s.words = countWords(text);
  s.characters = countCharacters(text);
}

void DocumentEditorState::_removeDirty(const Uuid& sceneId) { removeId(m_dirtyScenes, sceneId); }

// ---- saving ----

DocumentEditorState::SceneSave DocumentEditorState::_sceneSave(const Uuid& sceneId) const {
  const SceneSlot* s = findSlot(sceneId);
  if (!s || !s->editor) throw std::runtime_error("the scene has no editor");
  return SceneSave{.content = writeQuillDocument(s->editor->delta()),
                   .words = s->words,
                   .diff = s->diff,
                   .characters = s->characters,
                   .generation = s->generation,
                   .tabKey = m_config.tabKey,
                   .taken = SceneTextKeeper::of(sceneId)->taken(m_link->serial),
                   .pending = nullptr};
}

void DocumentEditorState::saveScene(const Uuid& sceneId) {
  if (m_disposed) return;
  SceneSlot& s = slot(sceneId);
  if (!isDirty(sceneId) || s.loadFailed) return;
  // Cancels the autosave timer; what is already on its way is not sent twice.
  s.saves->flush();
}

void DocumentEditorState::_onSaveEnded(const Uuid& sceneId, bool ok, std::optional<Timestamp> savedAt,
                                       int wordsSent, quint64 generationSent, std::optional<QString> error) {
  if (m_disposed) return;
  SceneSlot& s = slot(sceneId);
  s.saveError = ok ? std::nullopt : std::move(error);
  if (ok) {
    s.retryTimer.reset();
    s.savedWords = wordsSent;
    s.lastSavedLabel = savedAt ? formatDateTime(*savedAt) : QString();
    // A change made while the save was in flight keeps the scene dirty, measured from the new baseline.
    if (s.generation == generationSent) {
      _removeDirty(sceneId);
      s.diff = 0;
    } else {
      s.diff = s.words - wordsSent;
    }
  } else {
    // Still measured from the words last saved: the words of the failed save are not saved yet.
    s.diff = s.words - s.savedWords.value_or(0);
    // The text stays in the editor and is tried again, without waiting for the next change.
    s.retryTimer = m_ref->read(clockProvider)->singleShot(kSaveRetryDelay, [this, sceneId] { saveScene(sceneId); });
  }
  _publishCounts(sceneId, /*loaded=*/false);
  emit statusChanged();
}

void DocumentEditorState::flushDirtyScenes() {
  const std::vector<Uuid> dirty = m_dirtyScenes;
  for (const Uuid& id : dirty) saveScene(id);
}

QCoro::Task<bool> DocumentEditorState::flushAndWait(QPointer<DocumentEditorState> state,
                                                    std::chrono::milliseconds timeout) {
  if (!state) co_return true;
  state->flushDirtyScenes();
  const auto saves = state->m_ref->read(pendingSceneSavesProvider);
  Clock* clock = state->m_ref->read(clockProvider);
  auto wait = PendingSceneSaves::waitForAll(saves, clock, timeout);
  co_return co_await std::move(wait);
}

QCoro::Task<bool> DocumentEditorState::flushOpenEditors(std::chrono::milliseconds timeout) {
  std::vector<QPointer<DocumentEditorState>> open;
  for (const auto& state : document_editor_state::liveEditorStates())
    if (state && !state->isDisposed()) open.push_back(state);
  if (open.empty()) co_return true;
  for (const auto& state : open) {
    state->flushDirtyScenes();
  }
  // Every editor of the studio shares one container, so one wait covers them all.
  const auto saves = open.front()->m_ref->read(pendingSceneSavesProvider);
  Clock* clock = open.front()->m_ref->read(clockProvider);
  auto wait = PendingSceneSaves::waitForAll(saves, clock, timeout);
  co_return co_await std::move(wait);
}

std::optional<QString> DocumentEditorState::unsavedReasonOfOpenEditors() {
  for (const auto& state : document_editor_state::liveEditorStates()) {
    if (!state || state->isDisposed()) continue;
    if (state->m_dirtyScenes.empty()) continue;
    for (const Uuid& id : state->m_dirtyScenes)
      if (const auto why = state->saveError(id)) return why;
    return QStringLiteral("the save did not finish");
  }
  return std::nullopt;
}

void DocumentEditorState::saveFocusedSceneNow() {
  if (const auto id = focusedSceneId()) saveScene(*id);
}

// ---- focus ----

void DocumentEditorState::onSceneFocused(const Uuid& sceneId) {
  if (m_disposed || m_focusedScene == sceneId) return;
  _setFocusedScene(sceneId);
  _bindSpellChecker(sceneId);
  emit statusChanged();
}

void DocumentEditorState::_setFocusedScene(std::optional<Uuid> sceneId) {
  if (m_focusedScene == sceneId) return;
  m_focusedScene = sceneId;
  emit focusedSceneChanged();
}

void DocumentEditorState::_bindSpellChecker(const Uuid& sceneId) {
  SceneSpellChecker* checker = m_config.readOnly ? nullptr : spellCheckerFor(sceneId);
  if (checker == m_activeSpellChecker) return;
  m_activeSpellChecker = checker;
  emit activeSpellCheckerChanged();
}

// ---- reconfiguration and disposal ----

bool DocumentEditorState::_scenesOfSameConfig(const DocumentEditorConfig& next) const {
  const std::optional<Uuid> before = m_config.chapter ? std::optional<Uuid>(m_config.chapter->id) : std::nullopt;
  const std::optional<Uuid> after = next.chapter ? std::optional<Uuid>(next.chapter->id) : std::nullopt;
  return next.sceneId == m_config.sceneId && before == after;
}

void DocumentEditorState::reconfigure(DocumentEditorConfig config) {
  if (m_disposed) return;
  const bool same = _scenesOfSameConfig(config);
  const bool readOnlyChanged = config.readOnly != m_config.readOnly;
  if (same) {
    // A fresh record of the same chapter (a project reload): titles may change, the state stays.
    m_config = std::move(config);
    if (readOnlyChanged) {
      for (auto& [id, s] : m_slots)
        if (s->editor) s->editor->setReadOnly(m_config.readOnly || s->loadFailed);
    }
    emit layoutChanged();
    return;
  }
  flushDirtyScenes();
  m_config = std::move(config);
  m_loadedScenes.clear();
  for (auto& [id, s] : m_slots) {
    s->loadSubscription.close();
    s->loadFailed = false;
    if (s->editor) s->editor->setReadOnly(m_config.readOnly);
  }
  if (m_activeSpellChecker) {
    m_activeSpellChecker = nullptr;
    emit activeSpellCheckerChanged();
  }
  _setFocusedScene(std::nullopt);
  if (m_config.sceneId) {
    m_ref->invalidate(sceneContentProvider(*m_config.sceneId));
    emit scrollToSceneRequested(*m_config.sceneId);
  }
  emit layoutChanged();
  emit statusChanged();
}

void DocumentEditorState::dispose() {
  if (m_disposed) return;
  m_disposed = true;
  m_link->state = nullptr;
  if (m_config.onEditorDisposed) m_config.onEditorDisposed(*this);
  for (auto& [id, s] : m_slots) {
    // A save asked for before the editor went (a close flushes first) still sends the newest text.
    std::optional<SceneSave> last;
    if (s->editor && isDirty(id)) last = _sceneSave(id);
    s->saves->editorGone(std::move(last));
    s->retryTimer.reset();
    s->keepTimer.reset();
    s->keepDeadline.reset();
    QObject::disconnect(s->docSubscription);
    s->loadSubscription.close();
    s->spellChecker.reset();
    delete s->editor.data();
  }
  m_slots.clear();
  m_tracking.clear();
  m_activeSpellChecker = nullptr;
  m_focusedScene.reset();
}

void DocumentEditorState::_afterFrame(std::function<void()> step) {
  QTimer::singleShot(0, this, [this, step = std::move(step)] {
    if (!m_disposed) step();
  });
}

// ---- operations ----

std::optional<QString> DocumentEditorState::getPlainText() const {
  const auto id = focusedSceneId();
  RichTextEditor* editor = id ? controllerFor(*id) : nullptr;
  if (!editor) return std::nullopt;
  return plainText(editor->delta());
}

std::optional<QString> DocumentEditorState::getSceneContentJson() const {
  const auto id = focusedSceneId();
  RichTextEditor* editor = id ? controllerFor(*id) : nullptr;
  if (!editor) return std::nullopt;
  return writeQuillDocument(editor->delta());
}

SelectionTriple DocumentEditorState::getCurrentSelection() const {
  const auto id = focusedSceneId();
  RichTextEditor* editor = id ? controllerFor(*id) : nullptr;
  if (!editor) return {};
  const TextSelection selection = editor->selection();
  if (selection.anchor < 0 || selection.position < 0 || selection.isCollapsed()) return {};
  const QString text = plainText(editor->delta());
  const int length = int(text.size());
  const int start = std::clamp(selection.start(), 0, length);
  const int end = std::clamp(selection.end(), 0, length);
  if (start >= end) return {};
  return {start, end - start, text.mid(start, end - start).trimmed()};
}

bool DocumentEditorState::insertGeneratedText(const QString& text, bool replaceSelection) {
  const auto id = focusedSceneId();
  RichTextEditor* editor = id ? controllerFor(*id) : nullptr;
  if (!editor || m_config.readOnly || loadFailed(*id)) return false;
  const TextSelection selection = editor->selection();
  const int documentLength = editor->delta().length();
  int at = 0;
  int replaced = 0;
  if (selection.anchor < 0 || selection.position < 0) {
    at = std::max(0, documentLength - 1);
  } else if (replaceSelection) {
    at = selection.start();
    replaced = selection.end() - selection.start();
  } else {
    at = selection.end();
  }
  at = std::clamp(at, 0, std::max(0, documentLength - 1));
  replaced = std::clamp(replaced, 0, std::max(0, documentLength - 1 - at));
  if (text.isEmpty() && replaced == 0) return false;
  Delta change;
  change.retain(at);
  if (!text.isEmpty()) change.insert(text);
  if (replaced > 0) change.remove(replaced);
  editor->compose(change.chop(), ChangeSource::Local);
  const int caret = at + int(text.size());
  editor->setSelection({caret, caret});
  editor->setFocus(Qt::OtherFocusReason);
  return true;
}

void DocumentEditorState::restoreSceneContent(const QString& content) {
  const auto id = focusedSceneId();
  RichTextEditor* editor = id ? controllerFor(*id) : nullptr;
  if (!editor || m_config.readOnly || loadFailed(*id)) return;
  editor->load(parseQuillDocument(content));
  editor->setSelection({0, 0});
  _setupDocumentListeners(*id);
  _markDirty(*id);
}

void DocumentEditorState::selectAndScrollToAnchor(int offset, int length, std::optional<Uuid> sceneId) {
  const auto id = sceneId ? sceneId : focusedSceneId();
  RichTextEditor* editor = id ? controllerFor(*id) : nullptr;
  if (!editor) return;
  emit scrollToSceneRequested(*id);
  const int documentLength = editor->delta().length();
  const int start = std::clamp(offset, 0, documentLength);
  const qint64 wanted = qint64(offset) + qint64(length);
  const int end = int(std::clamp<qint64>(wanted, start, documentLength));
  editor->setSelection({start, end});
  editor->ensureCursorVisible();
  editor->setFocus(Qt::OtherFocusReason);
}

void DocumentEditorState::setPendingHighlight(const Uuid& sceneId, int offset, int length) {
  m_pendingHighlight = PendingHighlight{sceneId, offset, length};
}

QString DocumentEditorState::formatDateTime(const Timestamp& time) {
  return time.toDateTime().toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace qv
