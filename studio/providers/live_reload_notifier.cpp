/*
 * Keeps one reconnecting stream open for the loaded project and turns each update into refreshed
 * data and rebuilt tabs. build() listens to the project loader and connects whenever the project
 * id changes; every received update starts a background coroutine that drops echoes, invalidates
 * the affected providers, waits for fresh data and then bumps or reports the open tabs. The
 * coroutines share a Life record with the notifier and must check its disposed flag after each
 * wait before touching the notifier again. Writers have to call markSelfSaved before saving, or
 * the echo is handled like somebody else's change.
 */
#include "studio/providers/live_reload_notifier.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/project_entity_update.h"
#include "client/protocol/streams/method_stream.h"
#include "client/protocol/streams/reconnecting_stream.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/project_update_rules.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/workspace_tabs.h"

#include <QDebug>

namespace qv {

// Outlives the notifier so that an update still waiting for data can tell it is gone.
struct LiveReloadNotifier::Life {
  // Dangles once the notifier is destroyed, so it may be followed only while disposed is false.
  LiveReloadNotifier* self = nullptr;
  bool disposed = false;
};

namespace {

// Gives "scene:<id>" for the kind "scene"; ids must match those of the workspace tabs exactly, as
// isOpen compares them.
QString tabIdOf(const QString& kind, const Uuid& id) { return kind + QLatin1Char(':') + id.toString(); }

// Waits for the providers a rule awaits; a "project" target needs a current project.
QCoro::Task<void> awaitFresh(std::shared_ptr<state::Ref> ref, std::vector<TargetRef> targets, Uuid entityId,
                             std::optional<Uuid> projectId) {
  const auto providers = ref->read(projectUpdateProvidersProvider);
  for (const TargetRef& t : targets) {
    std::optional<Uuid> member;
    if (t.scope == TargetScope::entity) member = entityId;
    if (t.scope == TargetScope::project) {
      if (!projectId) continue;
      member = projectId;
    }
    // Targets are awaited one after another; the first that throws ends the loop and the rest are
    // not waited for.
    co_await providers->awaitFresh(*ref, t.target, member);
  }
}

}  // namespace

// The coroutines are static and hold Life instead of a notifier pointer, because the notifier can
// be destroyed while they are suspended.
struct LiveReloadSteps {
  static QCoro::Task<void> onUpdate(std::shared_ptr<LiveReloadNotifier::Life> life, ProjectEntityUpdate update) {
    LiveReloadNotifier* self = life->self;
    // Checked before the invalidation, so an echo causes neither a refetch nor a tab rebuild.
    if (self->_isEcho(update.entityId)) co_return;
    const std::shared_ptr<state::Ref> ref = self->_ref;
    invalidateProvidersForProjectUpdate(*ref, update);
    const Project* project = self->_currentProject();
    // The id is copied because the project pointer reaches into the loader's value, which can be
    // replaced during the wait below.
    const std::optional<Uuid> projectId = project ? std::optional<Uuid>(project->id) : std::nullopt;
    try {
      co_await awaitFresh(ref, projectUpdateRule(update.entityType).awaited, update.entityId, projectId);
    } catch (...) {
      // Stale data is better than none: the tabs are still rebuilt or told.
    }
    if (life->disposed) co_return;
    life->self->_handle(update);
  }

  static QCoro::Task<void> reloadSibling(std::shared_ptr<LiveReloadNotifier::Life> life, Uuid sceneId,
                                         QString originTabId) {
    const std::shared_ptr<state::Ref> ref = life->self->_ref;
    const auto providers = ref->read(projectUpdateProvidersProvider);
    // Both scene providers become stale, but only the content is awaited, since the rebuilt tabs
    // show it.
    providers->invalidate(*ref, UpdateTarget::sceneContent, sceneId);
    providers->invalidate(*ref, UpdateTarget::sceneLastUpdated, sceneId);
    try {
      co_await providers->awaitFresh(*ref, UpdateTarget::sceneContent, sceneId);
    } catch (...) {
    }
    if (life->disposed) co_return;
    LiveReloadNotifier* self = life->self;
    const auto tabs = ref->read(workspaceTabsProvider);
    // Open tabs are looked up after the wait, so a tab closed in the meantime is not touched.
    const QStringList open = LiveReloadNotifier::openTabsForScene(
        sceneId, self->_currentProject(), [&](const QString& id) { return tabs->isOpen(id); });
    for (const QString& tabId : open) {
      // The tab that made the save is skipped, so its editor is not rebuilt under the author. With
      // origin "scene:A" and A's chapter tab open, only the chapter tab is handled: bumped if
      // clean, reported if dirty.
      if (tabId == originTabId) continue;
      if (self->_isTabDirty(tabId)) {
        self->_publish(tabId, QStringLiteral("Scene"), true);
      } else {
        tabs->bumpReloadNonce(tabId);
      }
    }
  }
};

LiveReloadNotifier::LiveReloadNotifier() : _life(std::make_shared<Life>()) { _life->self = this; }

LiveReloadNotifier::~LiveReloadNotifier() { _cleanup(); }

LiveReloadState LiveReloadNotifier::build(state::Ref& ref) {
  if (_life->disposed) {  // rebuilt after an invalidation: start over
    // A new record is made instead of clearing the flag, so coroutines from before the rebuild
    // still see their own Life as disposed.
    _life = std::make_shared<Life>();
    _life->self = this;
    // Without this reset the listener below would find the same project id and open no new stream.
    _projectId.reset();
  }
  _ref = ref.shared_from_this();
  _clock = ref.read(clockProvider);
  // Captures Life and not this, since the hook may run after the destructor, which has already
  // done the cleanup.
  ref.onDispose([life = _life] {
    if (!life->disposed) life->self->_cleanup();
  });
  ref.listen(
      initialLoadProvider,
      [this](const auto*, const state::AsyncValue<std::optional<Project>>& next) {
        // A state without data or without a project is ignored, so the stream already open stays
        // open.
        if (!next.hasData() || !*next.value) return;
        const Uuid id = (**next.value).id;
        // A reload of the same project keeps its stream; an empty _projectId differs from every id
        // and so connects.
        if (_projectId != id) _connectFor(id);
      },
      /*fireImmediately=*/true);
  return {};
}

void LiveReloadNotifier::_connectFor(const Uuid& projectId) {
  _projectId = projectId;
  // The old stream goes first, so updates of the former project stop before the new one is
  // followed.
  _stream.reset();
  Client* client = nullptr;
  try {
    client = _ref->read(serverClientProvider);
  } catch (const Error& e) {
    qDebug().noquote() << QStringLiteral("LiveReloadNotifier: ") + e.message();
    return;
  }
  auto open = [client, projectId]() -> std::unique_ptr<MethodStream> {
    return std::unique_ptr<MethodStream>(client->projectUpdates.connect<ProjectEntityUpdate>(projectId).release());
  };
  auto keepAlive = [](MethodStream& stream) { stream.sendText(QStringLiteral("ping")); };
  _stream = std::make_unique<ReconnectingStream>(*_clock, open, keepAlive);
  // The stream is also the context object, so the connection ends with it. Values of another type
  // than ProjectEntityUpdate are ignored.
  QObject::connect(_stream.get(), &ReconnectingStream::received, _stream.get(),
                   [life = _life](const std::any& value) {
                     if (life->disposed) return;
                     if (const auto* update = std::any_cast<ProjectEntityUpdate>(&value)) {
                       startBackground(QStringLiteral("reloading a changed entity"),
                                       LiveReloadSteps::onUpdate(life, *update));
                     }
                   });
  QObject::connect(_stream.get(), &ReconnectingStream::disconnected, _stream.get(),
                   [](const std::exception_ptr& error) {
                     if (error) qDebug().noquote() << QStringLiteral("LiveReloadNotifier: ") + describeException(error);
                   });
  // Started only after both signals are connected, so nothing it emits can be missed.
  _stream->start();
}

void LiveReloadNotifier::_cleanup() {
  // Set before the stream is destroyed, so anything that runs during or after its teardown already
  // sees the flag.
  _life->disposed = true;
  _stream.reset();
}

bool LiveReloadNotifier::_isEcho(const Uuid& entityId) const {
  const auto found = _selfSavedAt.find(entityId.toString());
  if (found == _selfSavedAt.end()) return false;
  // The limit is inclusive: a save at 10 s makes a notice at exactly 15 s an echo, but not one a
  // microsecond later. The entry is not used up, so several notices for one save are all dropped.
  return _clock->now().micros() - found->second.micros() <= kSelfSaveWindowMicros;
}

void LiveReloadNotifier::markSelfSaved(const Uuid& entityId) {
  const Timestamp now = _clock->now();
  _selfSavedAt[entityId.toString()] = now;
  // Pruning on each save keeps the map to entities saved within the window; the strict comparison
  // matches the inclusive one in _isEcho.
  std::erase_if(_selfSavedAt,
                [&](const auto& entry) { return now.micros() - entry.second.micros() > kSelfSaveWindowMicros; });
}

void LiveReloadNotifier::reloadTab(const QString& tabId) { _ref->read(workspaceTabsProvider)->bumpReloadNonce(tabId); }

QCoro::Task<void> LiveReloadNotifier::reloadSiblingScene(Uuid sceneId, QString originTabId) {
  return LiveReloadSteps::reloadSibling(_life, sceneId, std::move(originTabId));
}

void LiveReloadNotifier::_publish(QString tabId, QString label, bool hasUnsavedChanges) {
  setState(LiveReloadState{LiveReloadEvent{std::move(tabId), std::move(label), hasUnsavedChanges}});
}

bool LiveReloadNotifier::_isTabDirty(const QString& tabId) {
  const auto tabs = _ref->read(workspaceTabsProvider);
  // A manuscript editor's answer is final, even when it is false; the other editors are asked only
  // if there is none.
  if (const auto manuscript = tabs->manuscriptEditorDirty(tabId)) return *manuscript;
  return tabs->dirtyAwareEditorDirty(tabId).value_or(false);
}

const Project* LiveReloadNotifier::_currentProject() {
  const auto& loaded = _ref->read(initialLoadProvider);
  if (!loaded.value || !*loaded.value) return nullptr;
  // Points into the provider's value, so it must not be kept across a wait.
  return &**loaded.value;
}

QStringList LiveReloadNotifier::openTabsForScene(const Uuid& sceneId, const Project* project,
                                                 const std::function<bool(const QString&)>& isOpen) {
  QStringList tabs;
  const QString sceneTab = tabIdOf(QStringLiteral("scene"), sceneId);
  if (isOpen(sceneTab)) tabs << sceneTab;
  // Without a loaded tree the scene's own tab is still reported.
  if (!project || !project->books) return tabs;
  for (const Book& book : *project->books) {
    // value_or returns a copy that lives as long as the loop, and a missing list counts as empty.
    for (const Draft& draft : book.drafts.value_or(std::vector<Draft>{})) {
      for (const Chapter& chapter : draft.chapters.value_or(std::vector<Chapter>{})) {
        for (const Scene& scene : chapter.scenes.value_or(std::vector<Scene>{})) {
          if (scene.id != sceneId) continue;
          const QString chapterTab = tabIdOf(QStringLiteral("chapter"), chapter.id);
          if (isOpen(chapterTab)) tabs << chapterTab;
          return tabs;
        }
      }
    }
  }
  return tabs;
}

QStringList LiveReloadNotifier::_openTabsFor(const ProjectEntityUpdate& update) {
  const auto tabs = _ref->read(workspaceTabsProvider);
  auto isOpen = [&](const QString& id) { return tabs->isOpen(id); };
  // Only a scene can also be shown in its chapter's tab; other kinds have the single tab
  // "<entityType>:<id>".
  if (update.entityType == u"scene") return openTabsForScene(update.entityId, _currentProject(), isOpen);
  const QString tabId = tabIdOf(update.entityType, update.entityId);
  return isOpen(tabId) ? QStringList{tabId} : QStringList{};
}

void LiveReloadNotifier::_handle(const ProjectEntityUpdate& update) {
  const QString label = projectUpdateRule(update.entityType).label;
  const auto tabs = _ref->read(workspaceTabsProvider);
  for (const QString& tabId : _openTabsFor(update)) {
    if (_isTabDirty(tabId)) {
      _publish(tabId, label, true);
    } else {
      // The rebuild is requested before the report, so a listener hears of a tab that is already
      // reloading.
      tabs->bumpReloadNonce(tabId);
      _publish(tabId, label, false);
    }
  }
}

const state::NotifierProvider<LiveReloadNotifier> liveReloadProvider(
    [] { return std::make_unique<LiveReloadNotifier>(); }, {.name = QStringLiteral("liveReloadProvider")});

}  // namespace qv
