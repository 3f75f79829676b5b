// How the page estimate grows with the text: one dialogue block of 250,000 and of 500,000 characters
// under its cue (the speech runs over a few hundred pages, each repeating the cue), and the 120-page
// sample script, which is paginated within a frame (16 ms). Twice the text should take at most 2.5 times as long; `--check-growth` times both
// sizes and fails when it does not.
#include "bench_targets.h"
#include "bench/sample_script.h"
#include "export/screenplay/screenplay_paginator.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

qv::ScriptDocument longSpeech(int characters) {
  QString text;
  text.reserve(characters + 16);
  for (int seed = 0; text.size() < characters; ++seed) {
    if (!text.isEmpty()) text += u' ';
    text += qv::bench::sentence(12, seed);
  }
  text.truncate(characters);
  std::vector<qv::ScriptBlock> blocks;
  blocks.emplace_back(QStringLiteral("c"), qv::ScriptElementType::character, QStringLiteral("OSWIN"));
  blocks.emplace_back(QStringLiteral("d"), qv::ScriptElementType::dialogue, text);
  return qv::ScriptDocument(qv::ScriptFormatProfile::screen, std::move(blocks));
}

void BM_PaginateLongSpeech(benchmark::State& state) {
  const qv::ScriptDocument document = longSpeech(int(state.range(0)));
  std::size_t pages = 0;
  for (auto _ : state) {
    pages = qv::ScreenplayPaginator::paginate(document).size();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = double(pages);
  qvbench::linearGrowth(state, "BM_PaginateLongSpeech", 250'000);
}
BENCHMARK(BM_PaginateLongSpeech)->Arg(250'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_PaginateSampleScript(benchmark::State& state) {
  const qv::ScriptDocument document = qv::bench::script();
  for (auto _ : state) benchmark::DoNotOptimize(qv::ScreenplayPaginator::paginate(document).size());
  qvbench::targetMs(state, 16);
}
BENCHMARK(BM_PaginateSampleScript)->Unit(benchmark::kMillisecond);

// The best of a few runs, in milliseconds.
double bestMillis(const qv::ScriptDocument& document) {
  double best = 1e300;
  for (int run = 0; run < 5; ++run) {
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(qv::ScreenplayPaginator::paginate(document).size());
    best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
  }
  return best;
}

int checkGrowth() {
  const double small = bestMillis(longSpeech(250'000));
  const double large = bestMillis(longSpeech(500'000));
  const double ratio = large / std::max(small, 1e-6);
  std::printf("page estimate of one speech: 250,000 characters %.2f ms, 500,000 characters %.2f ms, %.2f times\n",
              small, large, ratio);
  return ratio <= 2.5 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--check-growth") == 0) return checkGrowth();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
