#pragma once

// The state of a manuscript editor: one rich-text editor per scene (its document, selection and
// history), with the scene's counts and save state, plus the operations the writing panels call. A
// scene becomes dirty only through a change its document reports (or a restored text). Each scene
// saves through an editor save session of its own, which keeps its autosave timer and the order of
// its writes; the state brings what a write sends and what follows it.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/scene.h"
#include "platform/async/task_fwd.h"
#endif
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"
#include "platform/richtext/tracked_changes.h"
#include "platform/state/provider_core.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class Clock;
class Delta;
class RichTextEditor;
class SceneSpellChecker;
class TimerHandle;
enum class ChangeSource;
struct ManuscriptEditorSeams;
namespace state {
class Ref;
}

// What a host gives the editor; fixed for one configuration.
struct DocumentEditorConfig {
  std::optional<Uuid> sceneId;     // none: the whole chapter
  std::optional<Chapter> chapter;  // without one no scene is shown
  std::optional<QString> tabKey;   // the hosting workspace tab, left out of the sibling reload
  bool readOnly = false;
  bool trackChanges = false;
  std::function<void(const Uuid& worldNodeId)> onOpenWorldNode;
  std::function<void(class DocumentEditorState&)> onEditorCreated;
  std::function<void(class DocumentEditorState&)> onEditorDisposed;
};

// A selection as the panels read it: all three set, or all three empty.
struct SelectionTriple {
  std::optional<int> start;
  std::optional<int> length;
  std::optional<QString> text;
  bool operator==(const SelectionTriple&) const = default;
};

class DocumentEditorState : public QObject {
  Q_OBJECT

 public:
  DocumentEditorState(state::Ref& ref, DocumentEditorConfig config, QObject* parent = nullptr);
  ~DocumentEditorState() override;

  const DocumentEditorConfig& config() const { return m_config; }
  state::Ref& ref() const { return *m_ref; }

  // ---- observable values ----
  std::optional<Uuid> focusedScene() const { return m_focusedScene; }
  SceneSpellChecker* activeSpellChecker() const { return m_activeSpellChecker; }
  int revision() const { return m_revision; }
  void bumpRevision();

  // ---- scenes shown and focused ----
  bool isChapterMode() const { return !m_config.sceneId; }
  std::vector<Scene> renderedScenes() const;
  // The scene the toolbar, status bar and operations act on.
  std::optional<Uuid> focusedSceneId() const;

  // ---- per scene ----
  RichTextEditor* controllerFor(const Uuid& sceneId) const;
  // Creates the scene's editor (with an empty document) the first time.
  RichTextEditor& ensureController(const Uuid& sceneId);
  SceneSpellChecker* spellCheckerFor(const Uuid& sceneId) const;
  bool isLoaded(const Uuid& sceneId) const;
  bool isDirty(const Uuid& sceneId) const;
  bool isSaving(const Uuid& sceneId) const;
  // The text could not be loaded: the scene is shown read-only and never saved until a retry loads it.
  bool loadFailed(const Uuid& sceneId) const;
  int wordCount(const Uuid& sceneId) const;
  int characterCount(const Uuid& sceneId) const;
  int wordCountDiff(const Uuid& sceneId) const;
  std::optional<int> savedWordCount(const Uuid& sceneId) const;
  std::optional<QString> lastSavedLabel(const Uuid& sceneId) const;
  // The server's stamp of the scene (scene mode) fills the label as it arrives.
  void setLastSavedLabel(const Uuid& sceneId, std::optional<QString> label);
  bool hasAutosavePending(const Uuid& sceneId) const;
  // Why the scene's last save failed, when neither the server nor the offline queue took its text.
  std::optional<QString> saveError(const Uuid& sceneId) const;
  // A save of the scene waits in the offline queue to be sent.
  bool waitsInQueue(const Uuid& sceneId) const;
  // After a save that failed, the next try comes this much later.
  static constexpr std::chrono::seconds kSaveRetryDelay{10};
  // How soon after a change the unsaved text is put on disk against a crash: after a pause in the
  // typing, and at the latest this long after the first change not yet on disk, however fast the
  // author goes on typing (the later changes of a burst never push that deadline back).
  static constexpr std::chrono::milliseconds kKeepDelay{300};
  static constexpr std::chrono::milliseconds kKeepAtLatest{800};
  std::vector<Uuid> dirtyScenes() const { return m_dirtyScenes; }

  // ---- loading ----
  // Starts following the scene's stored text unless it is loaded or followed already.
  void watchSceneContent(const Uuid& sceneId);
  void retryLoad(const Uuid& sceneId);
  void onSceneDataLoaded(const Uuid& sceneId, const std::optional<QString>& text);

  // ---- saving ----
  bool hasUnsavedChanges() const { return !m_dirtyScenes.empty(); }
  void flushDirtyScenes();
  // Flushes and waits (at most `timeout` on the clock) for every save of this editor; saves that fail
  // go to the cache and the offline queue. True when all ended.
  static QCoro::Task<bool> flushAndWait(QPointer<DocumentEditorState> state, std::chrono::milliseconds timeout);
  // The same for every manuscript editor still open, when the studio quits (window close, sign-out,
  // project switch).
  static QCoro::Task<bool> flushOpenEditors(std::chrono::milliseconds timeout);
  // Why text of an open editor is still unsaved after such a flush (neither the server nor the offline
  // queue took it), or none when every editor is saved.
  static std::optional<QString> unsavedReasonOfOpenEditors();
  void saveFocusedSceneNow();
  // Sends the scene's unsaved changes now (or right after its save in flight).
  void saveScene(const Uuid& sceneId);

  // ---- focus ----
  void onSceneFocused(const Uuid& sceneId);

  // ---- reconfiguration and disposal ----
  void reconfigure(DocumentEditorConfig config);
  void dispose();
  bool isDisposed() const { return m_disposed; }

  // ---- operations of the writing panels ----
  std::optional<QString> getPlainText() const;
  std::optional<QString> getSceneContentJson() const;
  SelectionTriple getCurrentSelection() const;
  bool insertGeneratedText(const QString& text, bool replaceSelection);
  void restoreSceneContent(const QString& content);
  void selectAndScrollToAnchor(int offset, int length, std::optional<Uuid> sceneId = std::nullopt);
  void setPendingHighlight(const Uuid& sceneId, int offset, int length);

  // What one write of a scene sends (its text and counts), handed to the scene's save session.
  struct SceneSave;

  // Local time of day of a save, "HH:mm:ss".
  static QString formatDateTime(const Timestamp& time);

  // ---- tracked changes ----
  // The scene's pending changes in document order; empty without a controller.
  std::vector<TrackedChange> getTrackedChanges(std::optional<Uuid> sceneId) const;
  // Accepting keeps an insertion or carries out a deletion; rejecting removes an insertion or restores
  // a deletion. A change the document no longer holds as listed is refused (the list is stale). Each
  // saves the scene at once; nothing happens in a read-only editor.
  void acceptChange(const Uuid& sceneId, const TrackedChange& change);
  void rejectChange(const Uuid& sceneId, const TrackedChange& change);
  void acceptAllChanges(const Uuid& sceneId);
  void rejectAllChanges(const Uuid& sceneId);
  // The colour of an author's marks; the same name always gets the same colour.
  static QColor authorColor(const QString& author);
  // The editor itself is rewriting a change or applying an accept or reject.
  bool isSuppressingTracking() const { return m_suppressTracking; }
  // The name local edits are recorded under: the pen name, "Author" without one.
  QString trackingAuthor() const;

 signals:
  void focusedSceneChanged();
  void activeSpellCheckerChanged();
  void revisionChanged();
  // Counts or save state of a scene changed: the status bar follows.
  void statusChanged();
  // Which scenes are shown, loaded or failed changed: the page follows.
  void layoutChanged();
  // A scene's block should come into view (animated when asked).
  void scrollToSceneRequested(const Uuid& sceneId);

 private:
  struct SceneSlot;
  struct SaveLink;
  friend struct DocumentEditorSaves;

  SceneSlot& slot(const Uuid& sceneId);
  const SceneSlot* findSlot(const Uuid& sceneId) const;
  void _setupDocumentListeners(const Uuid& sceneId);
  void _onDocumentChanged(const Uuid& sceneId, ChangeSource source);
  void _recount(const Uuid& sceneId);
  // Hands the scene's live count to the project tree and the chapter figures (the word-count overrides)
  // and its words beyond the last save to the title bar's total.
  void _publishCounts(const Uuid& sceneId, bool loaded);
  void _markDirty(const Uuid& sceneId);
  void _keepUnsaved(const Uuid& sceneId);
  void _bindSpellChecker(const Uuid& sceneId);
  void _setFocusedScene(std::optional<Uuid> sceneId);
  // What a write of the scene sends now: its text, counts and generation.
  SceneSave _sceneSave(const Uuid& sceneId) const;
  void _onSaveEnded(const Uuid& sceneId, bool ok, std::optional<Timestamp> savedAt, int wordsSent,
                    quint64 generationSent, std::optional<QString> error);
  void _afterFrame(std::function<void()> step);
  bool _scenesOfSameConfig(const DocumentEditorConfig& next) const;
  void _removeDirty(const Uuid& sceneId);
  struct TrackingSlot;
  void _setupTrackChangesListener(const Uuid& sceneId);
  void _applyPendingTracking(const Uuid& sceneId);
  void _resolveChange(const Uuid& sceneId, const TrackedChange& change, bool accept);
  void _resolveAll(const Uuid& sceneId, bool accept);
  void _afterResolving(const Uuid& sceneId);

  std::shared_ptr<state::Ref> m_ref;
  std::shared_ptr<const ManuscriptEditorSeams> m_seams;
  DocumentEditorConfig m_config;
  std::map<Uuid, std::unique_ptr<SceneSlot>> m_slots;
  std::vector<Uuid> m_loadedScenes;
  std::vector<Uuid> m_dirtyScenes;  // in the order they became dirty
  struct PendingHighlight {
    Uuid sceneId;
    int offset = 0;
    int length = 0;
  };
  std::optional<PendingHighlight> m_pendingHighlight;
  std::optional<Uuid> m_focusedScene;
  SceneSpellChecker* m_activeSpellChecker = nullptr;
  int m_revision = 0;
  bool m_disposed = false;
  // Shared with the saves in flight; reaches this state while it lives.
  std::shared_ptr<SaveLink> m_link;
  // Per scene while tracking is on: the listener and the rewrite waiting for the next turn.
  std::map<Uuid, std::shared_ptr<TrackingSlot>> m_tracking;
  bool m_suppressTracking = false;
  bool m_askedProjectTotal = false;
};

}  // namespace qv
