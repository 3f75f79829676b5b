// The style statistics of a whole manuscript: 100,000 words with adverbs, possessives in both
// apostrophes and long sentences (target: under 150 ms in Release, and within three times a bare pass
// that only finds and counts the words with one pattern, the second benchmark).

#include "studio/services/text_stats.h"

#include <benchmark/benchmark.h>

#include "bench_targets.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QString& manuscript() {
  static const QString text = [] {
    static const QStringList vocabulary = {
        "The",     "harbour", "light",  "was",      "opened", "and",    "salt",     "wind",      "moved", "over",
        "a",       "road",    "she",    "walked",   "slowly", "quietly", "Lantern", "keeper's",  "tide",  "gull\u2019s",
        "brightly", "taken",  "stone",  "Marrow's", "ferry",  "were",   "carefully", "weathered", "rope",  "night"};
    QRandomGenerator random(23);
    QString out;
    int inSentence = 0;
    int sentenceLength = 12;
    for (int w = 0; w < 100000; ++w) {
      out += vocabulary[int(random.bounded(vocabulary.size()))];
      if (++inSentence >= sentenceLength) {
        out += random.bounded(5) == 0 ? QStringLiteral("? ") : QStringLiteral(". ");
        inSentence = 0;
        sentenceLength = random.bounded(8) == 0 ? 34 : 6 + int(random.bounded(14));  // now and then a long one
      } else {
        out += QLatin1Char(' ');
      }
    }
    return out;
  }();
  return text;
}

void BM_AnalyzeManuscript(benchmark::State& state) {
  qvbench::targetMs(state, 150);
  qvbench::peer(state, "BM_BareWordPass", 3);
  const QString& text = manuscript();
  for (auto _ : state) benchmark::DoNotOptimize(qv::TextStats::analyze(text));
}
BENCHMARK(BM_AnalyzeManuscript)->Unit(benchmark::kMillisecond);

void BM_BareWordPass(benchmark::State& state) {
  qvbench::reference(state);
  const QString& text = manuscript();
  const QRegularExpression word(QStringLiteral("\\w+"));
  for (auto _ : state) {
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();) words << it.next().captured(0);
    benchmark::DoNotOptimize(words.size());
  }
}
BENCHMARK(BM_BareWordPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
