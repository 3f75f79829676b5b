/*
 * Counts the saves in flight for each scene and lets coroutines wait until a scene, or the whole
 * set, has none. A PendingSceneSave calls begin when made and end when destroyed. Each matched end
 * wakes the waiters on a later turn of the event loop, and they test their own condition again.
 */
#include "studio/providers/pending_scene_saves.h"

#include "platform/async/clock.h"

#include <QTimer>

namespace qv {

// Awaitable that always suspends and puts the coroutine on the waiter list; _wake resumes it.
struct PendingSceneSaves::Settled {
  PendingSceneSaves* saves;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) { saves->m_waiters.push_back(waiting); }
  void await_resume() const noexcept {}
};

void PendingSceneSaves::_wake() {
  QTimer::singleShot(0, this, [this] {
    // The list is taken out first, because a resumed coroutine that still has to wait adds itself
    // to m_waiters during this loop.
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto waiting : waiters) waiting.resume();
  });
}

void PendingSceneSaves::begin(const Uuid& sceneId) { ++m_pending[sceneId]; }

void PendingSceneSaves::end(const Uuid& sceneId) {
  auto at = m_pending.find(sceneId);
  // An end without a matching begin changes nothing and wakes nobody.
  if (at == m_pending.end()) return;
  // Saves of one scene can overlap: with two begun, the first end leaves 1 and the scene stays
  // pending, the second erases it. A listed scene thus has a count above zero, which isPending
  // relies on.
  if (--at->second <= 0) m_pending.erase(at);
  emit settled();
  _wake();
}

bool PendingSceneSaves::isPending(const Uuid& sceneId) const { return m_pending.count(sceneId) > 0; }

int PendingSceneSaves::count() const {
  int total = 0;
  for (const auto& [id, n] : m_pending) total += n;
  return total;
}

// The shared pointer is taken by value so that the counter outlives the wait. The loop is needed
// because the end of another scene's save wakes this coroutine too.
QCoro::Task<void> PendingSceneSaves::waitFor(std::shared_ptr<PendingSceneSaves> saves, Uuid sceneId) {
  while (saves->isPending(sceneId)) co_await Settled{saves.get()};
}

QCoro::Task<bool> PendingSceneSaves::waitForAll(std::shared_ptr<PendingSceneSaves> saves, Clock* clock,
                                                std::chrono::milliseconds timeout) {
  // Shared with the timer's callback, which sets it and then wakes the waiters; without that wake
  // a save that never ends would hold the loop forever.
  auto timedOut = std::make_shared<bool>(false);
  PendingSceneSaves* raw = saves.get();
  const auto timer = clock->singleShot(timeout, [timedOut, raw] {
    *timedOut = true;
    raw->_wake();
  });
  while (saves->count() > 0 && !*timedOut) co_await Settled{raw};
  // The count decides rather than the flag, so saves that finished just as the time ran out still
  // give true.
  co_return saves->count() == 0;
}

const state::Provider<std::shared_ptr<PendingSceneSaves>> pendingSceneSavesProvider(
    [](state::Ref&) { return std::make_shared<PendingSceneSaves>(); },
    {.name = QStringLiteral("pendingSceneSavesProvider")});

PendingSceneSave::PendingSceneSave(std::shared_ptr<PendingSceneSaves> saves, Uuid sceneId)
    : m_saves(std::move(saves)), m_sceneId(sceneId) {
  m_saves->begin(m_sceneId);
}

PendingSceneSave::~PendingSceneSave() { m_saves->end(m_sceneId); }

}  // namespace qv
