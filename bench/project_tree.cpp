// Rebuilding the project tree after an edit in a project of 2,000 scenes in 100 chapters with its
// nodes open: the books root, the stable-rebuild decision and the in-place update of the section's
// rows. Target: under 20 ms per rebuild.

#include "client/protocol/record.h"
#include "studio/project/project_tree_item_model.h"
#include "studio/project/project_tree_model.h"
#include "studio/project/project_tree_structure.h"

#include <benchmark/benchmark.h>

#include "bench_targets.h"
#include "sample_manuscript.h"

namespace {

using qvbench::largeProject;
using qvbench::treeBenchId;

void BM_RebuildAfterARenameWithOpenNodesKept(benchmark::State& state) {
  qvbench::targetMs(state, 20);
  qv::ProjectTreeInputs inputs;
  inputs.project = largeProject();
  QSet<QString> open{treeBenchId(1).toString(), treeBenchId(2).toString()};
  for (const auto& chapter : *(*(*inputs.project->books)[0].drafts)[0].chapters) open.insert(chapter.id.toString());
  qv::TreeSignatureTracker tracker;
  qv::ProjectTreeItemModel model(nullptr);
  const auto first = qv::buildBooksRoot(inputs);
  tracker.update(qv::TreeSection::books, first, open);
  model.reset(first);
  int round = 0;
  for (auto _ : state) {
    auto& scene = (*(*(*(*inputs.project->books)[0].drafts)[0].chapters)[round % 100].scenes)[round % 20];
    scene.title = QStringLiteral("Renamed %1").arg(++round);
    const auto root = qv::buildBooksRoot(inputs);
    const auto result = tracker.update(qv::TreeSection::books, root, open);
    if (result.replaced) state.SkipWithError("a rename replaced the view");
    benchmark::DoNotOptimize(model.update(root));
  }
}
BENCHMARK(BM_RebuildAfterARenameWithOpenNodesKept)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
