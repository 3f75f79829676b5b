// The dashboard's writing-activity card over three years of daily records: the day totals, the
// grid and a full paint of the card, as each rebuild of the dashboard does them.
#include "client/protocol/definitions/author_word_goal.h"
#include "studio/dashboard/writing_activity_heatmap.h"

#include <QDateTime>
#include <QImage>

#include <benchmark/benchmark.h>

#include "bench/bench_targets.h"
#include "bench/widgets_main.h"

namespace {

std::vector<qv::AuthorWordGoal> threeYearsOfDays(QDate today) {
  std::vector<qv::AuthorWordGoal> history;
  for (int day = 0; day < 3 * 365; ++day) {
    qv::AuthorWordGoal record{};
    record.currentWordCount = (day * 137) % 2400;
    record.createdAt = qv::Timestamp::fromDateTime(QDateTime(today.addDays(-day), QTime(21, 30), Qt::UTC));
    history.push_back(record);
  }
  return history;
}

void BM_TotalsLayoutAndPaint(benchmark::State& state) {
  const QDate today(2026, 12, 19);
  const auto history = threeYearsOfDays(today);
  qv::WritingActivityHeatmap heatmap(false);
  heatmap.resize(heatmap.sizeHint());
  QImage frame(heatmap.sizeHint(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    heatmap.setHistory(history, today);
    heatmap.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
  qvbench::targetMs(state, 5);
}
BENCHMARK(BM_TotalsLayoutAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }
