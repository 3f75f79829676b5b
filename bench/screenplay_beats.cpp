// The beats of a 120-page script (150 scenes), as the beat board builds them on every rebuild,
// against one page estimate of the whole script. Each beat runs the estimate over its own elements,
// so the two should stay of the same order.
#include "bench/sample_script.h"
#include "export/screenplay/screenplay_paginator.h"
#include "studio/screenplay/screenplay_beats.h"

#include <benchmark/benchmark.h>

#include "bench_targets.h"

namespace {

using qv::bench::script;

void BM_BuildScreenplayBeats(benchmark::State& state) {
  qvbench::peer(state, "BM_PaginateWholeScript", 10);
  const qv::ScriptDocument document = script();
  std::size_t beats = 0;
  for (auto _ : state) {
    beats = qv::buildScreenplayBeats(document).size();
    benchmark::DoNotOptimize(beats);
  }
  state.counters["beats"] = double(beats);
}
BENCHMARK(BM_BuildScreenplayBeats)->Unit(benchmark::kMillisecond);

void BM_PaginateWholeScript(benchmark::State& state) {
  qvbench::reference(state);
  const qv::ScriptDocument document = script();
  for (auto _ : state) benchmark::DoNotOptimize(qv::ScreenplayPaginator::paginate(document).size());
}
BENCHMARK(BM_PaginateWholeScript)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
