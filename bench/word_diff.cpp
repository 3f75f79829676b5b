// The word diff of two snapshots of a scene: two 20,000-word texts that differ in 5 % of their words
// (target: under 200 ms, memory growing with the text lengths), and the exact table on 2,000 words
// as the baseline.

#include "studio/manuscript/revision_diff.h"

#include <benchmark/benchmark.h>

#include "bench_targets.h"

#include <QRandomGenerator>
#include <QStringList>

#include <limits>

namespace {

// A text of `words` words from a small vocabulary, and the same text with `changedPercent` of its
// words replaced at random places.
std::pair<QString, QString> snapshotPair(int words, int changedPercent) {
  static const QStringList vocabulary = {"the", "harbour", "light", "was", "low", "and", "salt", "wind",
                                         "moved", "over", "a", "road", "she", "walked", "slowly", "home"};
  QRandomGenerator random(7);
  QStringList before;
  for (int i = 0; i < words; ++i) before << vocabulary[int(random.bounded(vocabulary.size()))];
  QStringList after = before;
  const int changes = words * changedPercent / 100;
  for (int i = 0; i < changes; ++i) after[int(random.bounded(words))] = QStringLiteral("changed%1").arg(i);
  return {before.join(' '), after.join(' ')};
}

void BM_WordDiffLongScenes(benchmark::State& state) {
  qvbench::targetMs(state, 200);
  const auto [before, after] = snapshotPair(20000, 5);
  for (auto _ : state) benchmark::DoNotOptimize(qv::revision_diff::computeDiff(before, after));
}
BENCHMARK(BM_WordDiffLongScenes)->Unit(benchmark::kMillisecond);

void BM_WordDiffExactTable(benchmark::State& state) {
  qvbench::reference(state);
  const auto [before, after] = snapshotPair(2000, 5);
  // The full table whatever its size (about 4,000 tokens a side here).
  for (auto _ : state)
    benchmark::DoNotOptimize(qv::revision_diff::computeDiff(before, after, std::numeric_limits<std::size_t>::max()));
}
BENCHMARK(BM_WordDiffExactTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
