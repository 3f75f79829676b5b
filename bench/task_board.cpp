// Splitting the author's tasks into the board's three columns with each card's preview text.
// Target: 500 tasks in under 10 ms.

#include "studio/planning/tasks/task_manager_screen.h"

#include <benchmark/benchmark.h>

#include "bench_targets.h"

namespace {

std::vector<qv::Task> sampleTasks(int count) {
  const char* statuses[] = {"todo", "in_progress", "completed", "blocked"};
  std::vector<qv::Task> tasks;
  tasks.reserve(count);
  for (int i = 0; i < count; ++i) {
    qv::Task task{};
    task.title = QStringLiteral("Task %1").arg(i);
    // The raw string keeps \n as two characters, a JSON escape rather than a line break. Task 7
    // reads "Check the harbour charts, part 7", then "then the tide tables." on a new line, spread
    // over three inserts, so a preview has to join pieces.
    task.description = QStringLiteral(R"([{"insert":"Check the harbour charts, "},{"insert":"part %1","attributes":)"
                                      R"({"bold":true}},{"insert":"\nthen the tide tables.\n"}])")
                           .arg(i);
    // The four statuses take turns, so 500 tasks hold 125 of each.
    task.status = QString::fromLatin1(statuses[i % 4]);
    task.priority = QStringLiteral("medium");
    task.authorProfileId = qv::Uuid::mint();
    task.createdAt = qv::Timestamp::fromMillis(1'700'000'000'000);
    tasks.push_back(std::move(task));
  }
  return tasks;
}

void BM_SplitColumnsWithPreviews(benchmark::State& state) {
  qvbench::targetMs(state, 10);
  const std::vector<qv::Task> tasks = sampleTasks(int(state.range(0)));
  for (auto _ : state) {
    const auto columns = qv::splitTaskColumns(tasks);
    // Adding up the lengths makes the loop build the preview of every card in the columns, and
    // DoNotOptimize keeps that work from being dropped as unused.
    qsizetype characters = 0;
    for (const auto& column : columns)
      for (const qv::Task* task : column) characters += qv::_plainText(task->description).size();
    benchmark::DoNotOptimize(characters);
  }
}
BENCHMARK(BM_SplitColumnsWithPreviews)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
