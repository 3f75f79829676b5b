#include "studio/manuscript/scene_text_keeper.h"

#include "export/worker_task.h"
#include "platform/async/user_action.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace qv {

namespace {

std::map<Uuid, std::weak_ptr<SceneTextKeeper>>& keepers() {
  static std::map<Uuid, std::weak_ptr<SceneTextKeeper>> all;
  return all;
}

// How the disk copy ended, shared with the coroutine that awaits it so that neither outlives the other's
// state.
struct Settled {
  std::exception_ptr failure;
  bool done = false;
};

// Awaits `keep`, which the disk cache runs to its end on the thread that started it.
QCoro::Task<void> settle(QCoro::Task<void> keep, std::shared_ptr<Settled> settled) {
  try {
    co_await std::move(keep);
  } catch (...) {
    settled->failure = std::current_exception();
  }
  settled->done = true;
}

// On the worker thread: the copy written through the disk cache, which throws when it did not reach
// the disk (the earlier copy is then whole).
bool writeCopy(const CacheStore& cache, const Uuid& sceneId, UnsavedSceneText text) {
  auto settled = std::make_shared<Settled>();
  auto task = settle(keepUnsavedSceneText(cache, sceneId, std::move(text)), settled);
  if (!settled->done) throw std::logic_error("the disk copy did not finish on its thread");
  if (settled->failure) std::rethrow_exception(settled->failure);
  return true;
}

}  // namespace

std::shared_ptr<SceneTextKeeper> SceneTextKeeper::of(const Uuid& sceneId) {
  auto& all = keepers();
  std::erase_if(all, [](const auto& entry) { return entry.second.expired(); });
  if (auto kept = all[sceneId].lock()) return kept;
  std::shared_ptr<SceneTextKeeper> made(new SceneTextKeeper(sceneId));
  all[sceneId] = made;
  return made;
}

bool SceneTextKeeper::busy(const Uuid& sceneId) {
  const auto at = keepers().find(sceneId);
  const std::shared_ptr<SceneTextKeeper> keeper = at == keepers().end() ? nullptr : at->second.lock();
  return keeper && (keeper->m_running || !keeper->m_waiting.empty());
}

void SceneTextKeeper::keep(CacheStore cache, UnsavedSceneText text) {
  // A copy still waiting is older than this one: this one takes its place.
  if (!m_waiting.empty() && m_waiting.back().keep) m_waiting.pop_back();
  m_waiting.push_back(Step{std::move(cache), std::move(text), {}});
  start(of(m_sceneId));
}

void SceneTextKeeper::forget(CacheStore cache, QString saved) {
  m_waiting.push_back(Step{std::move(cache), std::nullopt, std::move(saved)});
  start(of(m_sceneId));
}

void SceneTextKeeper::start(std::shared_ptr<SceneTextKeeper> self) {
  if (m_running) return;
  m_running = true;
  startBackground(QStringLiteral("keeping unsaved text"), run(std::move(self)));
}

QCoro::Task<void> SceneTextKeeper::run(std::shared_ptr<SceneTextKeeper> self) {
  while (!self->m_waiting.empty()) {
    Step step = std::move(self->m_waiting.front());
    self->m_waiting.pop_front();
    try {
      if (step.keep) {
        auto write = onWorkerThread([cache = step.cache, sceneId = self->m_sceneId, text = std::move(*step.keep)] {
          return writeCopy(cache, sceneId, text);
        });
        co_await std::move(write);
      } else {
        auto drop = forgetUnsavedSceneText(step.cache, self->m_sceneId, step.saved);
        co_await std::move(drop);
      }
    } catch (...) {
      // The editor still holds the text and its autosave sends it; the next change tries the disk again.
      qDebug().noquote() << QStringLiteral("Error keeping unsaved text: ") + describeException(std::current_exception());
    }
  }
  self->m_running = false;
}

}  // namespace qv
