#pragma once

// Follows the author's current project on the server's project-update stream, refreshes the data of
// each changed entity's kind and rebuilds the open tabs that show it, or reports the change for a tab
// with unsaved edits. Saves made here are announced first so their echo does not reload the editor
// that made them.

#include "platform/async/task_fwd.h"
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"
#include "platform/state/notifier.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qv {

class Clock;
class ReconnectingStream;
struct Project;
struct ProjectEntityUpdate;

struct LiveReloadEvent {
  QString tabId;
  QString label;  // the human name of the entity kind
  bool hasUnsavedChanges = false;  // true: the tab was left alone
  bool operator==(const LiveReloadEvent&) const = default;
};

// Every report is a new state, so listeners see two equal reports in a row.
struct LiveReloadState {
  std::optional<LiveReloadEvent> event;
};

class LiveReloadNotifier : public state::Notifier<LiveReloadState> {
 public:
  // A server notice for an entity saved here this long ago or less is the echo of that save.
  static constexpr std::int64_t kSelfSaveWindowMicros = 5'000'000;

  LiveReloadNotifier();
  ~LiveReloadNotifier() override;

  LiveReloadState build(state::Ref& ref) override;

  // Called by writers just before a save, with the id the server will report as changed.
  void markSelfSaved(const Uuid& entityId);
  // Rebuilds a tab now (the user accepted a reload offered for a tab with unsaved changes).
  void reloadTab(const QString& tabId);
  // After an editor saved a scene: refresh it and rebuild the scene's other open views.
  QCoro::Task<void> reloadSiblingScene(Uuid sceneId, QString originTabId);

  std::optional<Uuid> followedProjectId() const { return _projectId; }

  // At most two tabs, scene first: "scene:<id>" and the tab of the chapter holding the scene in
  // `project`, each only when open.
  static QStringList openTabsForScene(const Uuid& sceneId, const Project* project,
                                      const std::function<bool(const QString&)>& isOpen);

  struct Life;

 private:
  void _connectFor(const Uuid& projectId);
  void _cleanup();
  void _publish(QString tabId, QString label, bool hasUnsavedChanges);
  bool _isTabDirty(const QString& tabId);
  QStringList _openTabsFor(const ProjectEntityUpdate& update);
  const Project* _currentProject();
  void _handle(const ProjectEntityUpdate& update);
  bool _isEcho(const Uuid& entityId) const;

  friend struct LiveReloadSteps;

  std::shared_ptr<Life> _life;
  std::shared_ptr<state::Ref> _ref;
  Clock* _clock = nullptr;
  std::optional<Uuid> _projectId;
  std::unique_ptr<ReconnectingStream> _stream;
  std::map<QString, Timestamp> _selfSavedAt;
};

extern const state::NotifierProvider<LiveReloadNotifier> liveReloadProvider;

}  // namespace qv
