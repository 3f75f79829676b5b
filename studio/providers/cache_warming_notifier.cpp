/*
 * Finds the scenes without a cached text and fetches them one after another, publishing a count as
 * it goes. Three triggers lead to _maybeWarm: the initial load delivering a project, the
 * connection coming back, and a zero-delay timer for a project already loaded at build. _maybeWarm
 * admits one run at a time and gives it a shared Life, through which the run reaches the notifier.
 * The notifier can go away during a wait, so the run checks disposed after each one before using
 * it.
 */
#include "studio/providers/cache_warming_notifier.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/project.h"
#include "platform/async/user_action.h"
#include "studio/local/cache_store.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>

namespace qv {

// Shared by the notifier, its run and the queued callbacks, and may outlive the notifier. Once
// disposed is set, self may dangle and must not be used.
struct CacheWarmingNotifier::Life {
  CacheWarmingNotifier* self = nullptr;
  bool disposed = false;
};

namespace {

// The connectivity flag when known: nothing before the first report.
std::optional<bool> knownOnline(state::Ref& ref) { return ref.read(connectivityProvider).value; }

}  // namespace

struct CacheWarmingSteps {
  static QCoro::Task<void> warm(std::shared_ptr<CacheWarmingNotifier::Life> life, std::vector<Uuid> scenes) {
    // Taken before the first wait, while self is still valid: a QCoro task starts running within
    // the call that creates it. The run then owns its Ref.
    const std::shared_ptr<state::Ref> ref = life->self->_ref;
    const CacheStore cache = ref->read(cacheStoreProvider);
    std::vector<Uuid> missing;
    for (const Uuid& id : scenes) {
      const std::optional<QString> cached = co_await cache.get(CK::sceneContent(id));
      if (life->disposed) co_return;
      // Only a missing entry counts; a scene cached with an empty text is not fetched again.
      if (!cached) missing.push_back(id);
    }
    CacheWarmingNotifier* self = life->self;
    if (missing.empty()) {
      // With everything cached no state is published, so no run shows; only the flag is released.
      self->_running = false;
      co_return;
    }
    const int total = int(missing.size());
    int done = 0;
    // With 5 scenes of which 2 are cached, the states go from {3, 0, true} up to {3, 3, true} and
    // end with {3, 3, false}.
    self->setState({total, 0, true});
    try {
      Client* client = ref->read(serverClientProvider);
      for (const Uuid& id : missing) {
        // Only a known offline state stops the run; an unknown one counts as online.
        if (knownOnline(*ref) == false) break;
        const std::optional<QString> text = co_await client->projects.getSceneContent(id);
        if (life->disposed) co_return;
        if (text) {
          co_await cache.mirror(CK::sceneContent(id), *text);
          if (life->disposed) co_return;
        }
        // A scene for which the server has no text is counted too, though nothing is cached for
        // it.
        ++done;
        life->self->setState({total, done, true});
      }
    } catch (...) {
      // A failed fetch or write ends the run quietly with the count reached.
    }
    if (life->disposed) co_return;
    // Also reached after a break or an exception, so done can stay below total, as in {3, 1,
    // false}.
    life->self->setState({total, done, false});
    life->self->_running = false;
  }
};

CacheWarmingNotifier::CacheWarmingNotifier() : _life(std::make_shared<Life>()) { _life->self = this; }

CacheWarmingNotifier::~CacheWarmingNotifier() { _life->disposed = true; }

WarmingState CacheWarmingNotifier::build(state::Ref& ref) {
  if (_life->disposed) {  // rebuilt after an invalidation: a run still going reports nowhere
    // A new Life instead of a cleared flag: the old run still holds the old one and would
    // otherwise start reporting again. _lastProjectId is kept, so a rebuild does not warm the same
    // project twice.
    _life = std::make_shared<Life>();
    _life->self = this;
    _running = false;
  }
  _ref = ref.shared_from_this();
  ref.onDispose([life = _life] { life->disposed = true; });
  ref.listen(initialLoadProvider, [this](const auto*, const state::AsyncValue<std::optional<Project>>& next) {
    if (next.hasData() && *next.value) _maybeWarm(&**next.value);
  });
  ref.listen(connectivityProvider, [this](const state::AsyncValue<bool>* prev, const state::AsyncValue<bool>& next) {
    // Missing values count as online on both sides, so a first report of true starts nothing; the
    // previous value must have been a known false.
    const bool wasOnline = prev ? prev->value.value_or(true) : true;
    const bool isOnline = next.value.value_or(true);
    if (wasOnline || !isOnline) return;
    const auto& loaded = _ref->read(initialLoadProvider);
    _maybeWarm(loaded.value && *loaded.value ? &**loaded.value : nullptr);
  });
  // A run started now would publish before this build has returned its first state.
  const auto& loaded = ref.read(initialLoadProvider);
  if (loaded.hasData() && *loaded.value) {
    QTimer::singleShot(0, QCoreApplication::instance(), [life = _life] {
      if (life->disposed) return;
      // Read again here, because the project may have been replaced since the timer was set.
      const auto& current = life->self->_ref->read(initialLoadProvider);
      if (current.hasData() && *current.value) life->self->_maybeWarm(&**current.value);
    });
  }
  return {};
}

void CacheWarmingNotifier::_maybeWarm(const Project* project) {
  if (!project || _lastProjectId == project->id) return;
  if (knownOnline(*_ref) == false) return;
  // This and the offline check return before _lastProjectId is set, so a project refused here can
  // still be warmed by a later trigger.
  if (_running) return;  // the trigger is dropped
  _running = true;
  _lastProjectId = project->id;
  // The run gets copied ids, so the project need not outlive this call.
  startBackground(QStringLiteral("caching scenes"), CacheWarmingSteps::warm(_life, collectScenes(*project)));
}

std::vector<Uuid> CacheWarmingNotifier::collectScenes(const Project& project) {
  std::vector<Uuid> ids;
  // A missing list at any level counts as empty. value_or returns a copy, which the loop keeps
  // alive until it ends.
  for (const Book& book : project.books.value_or(std::vector<Book>{})) {
    for (const Draft& draft : book.drafts.value_or(std::vector<Draft>{})) {
      for (const Chapter& chapter : draft.chapters.value_or(std::vector<Chapter>{})) {
        for (const Scene& scene : chapter.scenes.value_or(std::vector<Scene>{})) ids.push_back(scene.id);
      }
    }
  }
  return ids;
}

const state::NotifierProvider<CacheWarmingNotifier> cacheWarmingProvider(
    [] { return std::make_unique<CacheWarmingNotifier>(); }, {.name = QStringLiteral("cacheWarmingProvider")});

}  // namespace qv
