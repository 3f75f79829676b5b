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

// A keeper lives while it works or while a copy it wrote is on disk: the save that follows must know
// which copy that is.
std::map<Uuid, std::shared_ptr<SceneTextKeeper>>& keepers() {
  static std::map<Uuid, std::shared_ptr<SceneTextKeeper>> all;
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
  std::erase_if(all, [&](const auto& entry) {
    const SceneTextKeeper& k = *entry.second;
    return entry.first != sceneId && entry.second.use_count() == 1 && !k.m_running && k.m_waiting.empty() && !k.m_onDisk;
  });
  std::shared_ptr<SceneTextKeeper>& kept = all[sceneId];
  if (!kept) kept.reset(new SceneTextKeeper(sceneId));
  return kept;
}

bool SceneTextKeeper::busy(const Uuid& sceneId) {
  const auto at = keepers().find(sceneId);
  const std::shared_ptr<SceneTextKeeper> keeper = at == keepers().end() ? nullptr : at->second;
  return keeper && (keeper->m_running || !keeper->m_waiting.empty());
}

void SceneTextKeeper::keep(CacheStore cache, UnsavedSceneText text, quint64 editor) {
  // A copy still waiting is older than this one: this one takes its place.
  if (!m_waiting.empty() && m_waiting.back().keep) m_waiting.pop_back();
  m_waiting.push_back(Step{.cache = std::move(cache),
                          .keep = std::move(text),
                          .saved = {},
                          .editor = editor,
                          .number = ++m_asked,
                          .taken = std::nullopt,
                          .hold = nullptr});
  start(of(m_sceneId));
}

void SceneTextKeeper::forget(CacheStore cache, QString saved, std::optional<Taken> taken, std::shared_ptr<const void> hold) {
  m_waiting.push_back(
      Step{.cache = std::move(cache),
           .keep = std::nullopt,
           .saved = std::move(saved),
           .editor = 0,
           .number = 0,
           .taken = taken,
           .hold = std::move(hold)});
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
        OnDisk written{step.editor, step.number, step.keep->content};
        auto write = onWorkerThread([cache = step.cache, sceneId = self->m_sceneId, text = std::move(*step.keep)] {
          return writeCopy(cache, sceneId, text);
        });
        co_await std::move(write);
        self->m_onDisk = std::move(written);
      } else {
        // The copy this process wrote goes when it is no newer than the text saved; a copy from an earlier
        // run (never loaded into an editor, since loading queues it) only when it holds that very text.
        const std::optional<OnDisk>& mine = self->m_onDisk;
        const bool older = mine && step.taken && mine->editor == step.taken->editor && mine->number <= step.taken->keepsAsked;
        if (!mine || older || mine->content == step.saved) {
          auto drop = forgetUnsavedSceneText(step.cache, self->m_sceneId, mine ? mine->content : step.saved);
          co_await std::move(drop);
          self->m_onDisk.reset();
        }
      }
    } catch (...) {
      // The editor still holds the text and its autosave sends it; the next change tries the disk again.
      qDebug().noquote() << QStringLiteral("Error keeping unsaved text: ") + describeException(std::current_exception());
    }
  }
  self->m_running = false;
}

}  // namespace qv
