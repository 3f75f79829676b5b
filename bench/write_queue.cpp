/*
 * Times the operation queue in two ways: compacting a list of mixed entries, and adding one entry
 * to a queue filled with 10,000 beforehand. Both take their input from makeEntries, and the second
 * passes the queue's coroutine calls through run, so that they read as plain calls. main creates
 * the application object before either benchmark starts.
 */
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "studio/local/operation_queue.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include "bench_targets.h"

namespace {

// A mix like a long offline session: scene saves and note updates over a few records, plus deletes.
std::vector<qv::OperationEntry> makeEntries(int count) {
  qv::FakeClock clock;
  std::vector<qv::OperationEntry> entries;
  entries.reserve(count);
  // Of 1,000 entries, 334 are saves over 50 scenes and 333 are updates over 40 notes, so records
  // repeat. Each delete has an id of its own, and only ids below 50 can match a saved scene:
  // scene-2 is deleted at i = 2 and saved at i = 102.
  for (int i = 0; i < count; ++i) {
    qv::Json payload = qv::Json::object();
    qv::OpType type;
    if (i % 3 == 0) {
      type = qv::OpType::saveSceneContent;
      payload["sceneId"] = "scene-" + std::to_string(i % 50);
      payload["content"] = "[{\"insert\":\"Some words of the scene\\n\"}]";
      payload["wordCount"] = 5;
      payload["wordCountDiff"] = 1;
      payload["characterCount"] = 24;
    } else if (i % 3 == 1) {
      type = qv::OpType::updateNote;
      payload["id"] = "note-" + std::to_string(i % 40);
      payload["projectId"] = "project-1";
      payload["noteJson"] = "{\"title\":\"A note\"}";
    } else {
      type = qv::OpType::deleteScene;
      payload["id"] = "scene-" + std::to_string(i);
    }
    entries.push_back(qv::OperationEntry::make(clock, type, std::move(payload)));
  }
  return entries;
}

void BM_Compact(benchmark::State& state) {
  qvbench::targetMs(state, 50);
  const auto entries = makeEntries(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qv::OperationQueue::compact(entries));
  // Gives the complexity fit its n, so that the times for 1,000 and 10,000 entries are set against
  // linear growth.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Compact)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

template <class T>
T run(QCoro::Task<T> task) {
  // The cache's file operations finish without suspending, so the task is done on return.
  Q_ASSERT(task.isReady());
  if constexpr (!std::is_void_v<T>) return QCoro::waitFor(task);
  else QCoro::waitFor(task);
}

void BM_EnqueueIntoLargeQueue(benchmark::State& state) {
  qvbench::targetMs(state, 100);
  QTemporaryDir dir;
  qv::OperationQueue queue{qv::CacheStore(dir.path())};
  run(queue._save(makeEntries(int(state.range(0)))));
  const auto extra = makeEntries(1).front();
  for (auto _ : state) {
    run(queue.enqueue(extra));
    state.PauseTiming();
    // Takes the entry out again off the clock, so the queue does not grow from pass to pass.
    run(queue.remove(extra.id));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EnqueueIntoLargeQueue)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
