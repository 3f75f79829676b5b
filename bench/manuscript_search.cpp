// The search panel's scan on every keystroke: a 200,000-word manuscript in 400 scenes, searched
// without regard to case (target: under 100 ms in Release, and within twice the bare QString::indexOf
// loop over the same texts, the second benchmark).

#include "studio/manuscript/search_panel.h"

#include <benchmark/benchmark.h>

#include "bench_targets.h"

#include <QRandomGenerator>
#include <QStringList>

#include <vector>

namespace {

std::vector<QString> manuscript() {
  static const QStringList vocabulary = {"The", "harbour", "light", "was", "low", "and", "salt", "wind", "moved",
                                         "over", "a", "road", "she", "walked", "slowly", "home", "Lantern", "tide"};
  QRandomGenerator random(11);
  std::vector<QString> scenes;
  for (int s = 0; s < 400; ++s) {
    QStringList words;
    for (int w = 0; w < 500; ++w) words << vocabulary[int(random.bounded(vocabulary.size()))];
    scenes.push_back(words.join(' ') + '\n');
  }
  return scenes;
}

const QString kQuery = QStringLiteral("lantern t");

void BM_SearchScan(benchmark::State& state) {
  qvbench::targetMs(state, 100);
  qvbench::peer(state, "BM_BareIndexOfLoop", 2);
  const std::vector<QString> scenes = manuscript();
  for (auto _ : state) {
    std::size_t found = 0;
    for (const QString& text : scenes) found += qv::findOccurrences(text, kQuery, false).size();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SearchScan)->Unit(benchmark::kMillisecond);

void BM_BareIndexOfLoop(benchmark::State& state) {
  qvbench::reference(state);
  const std::vector<QString> scenes = manuscript();
  for (auto _ : state) {
    std::size_t found = 0;
    for (const QString& text : scenes)
      for (qsizetype at = text.indexOf(kQuery, 0, Qt::CaseInsensitive); at >= 0;
           at = text.indexOf(kQuery, at + kQuery.size(), Qt::CaseInsensitive))
        ++found;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_BareIndexOfLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
