// The layout of a large timeline: 5,000 events (bars and points) in 50 lanes with the view's own
// text measuring, as each zoom step or resize lays it out again (target under 50 ms), and the first
// layout, which measures every title and label afresh; a bare sort of the same events for scale.

#include "client/protocol/definitions/timeline.h"
#include "studio/planning/timeline/timeline_layout.h"
#include "studio/planning/timeline/timeline_text_metrics.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "bench_targets.h"

#include <algorithm>

namespace {

qv::Uuid idOf(int n) {
  return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Lanes of 100 events each; every third event is a point, the others bars of varying length.
qv::Timeline bigTimeline() {
  qv::Timeline t{};
  t.projectId = idOf(999999);
  t.name = QStringLiteral("Chronicle of the five harbours");
  t.coordinateMode = qv::TimelineCoordinateMode::numeric;
  t.startValue = 0;
  t.endValue = 10000;
  t.delineationsCount = 0;
  std::vector<qv::TimelineLane> lanes;
  std::vector<qv::TimelineEvent> events;
  for (int l = 0; l < 50; ++l) {
    qv::TimelineLane lane{};
    lane.id = idOf(l);
    lane.timelineId = t.id;
    lane.name = QStringLiteral("Thread %1").arg(l);
    lane.color = QStringLiteral("#5B7FA6");
    lane.sortOrder = l;
    lanes.push_back(lane);
  }
  for (int i = 0; i < 5000; ++i) {
    qv::TimelineEvent e{};
    e.id = idOf(1000 + i);
    e.timelineId = t.id;
    e.laneId = idOf(i % 50);
    e.title = QStringLiteral("Event %1 at the old quay").arg(i);
    e.startValue = double((i * 7919) % 9900);
    if (i % 3 != 0) e.endValue = *e.startValue + double(i % 97);
    events.push_back(e);
  }
  t.lanes = lanes;
  t.events = events;
  return t;
}

void BM_Resolve5000Events50Lanes(benchmark::State& state) {
  qvbench::targetMs(state, 50);
  const qv::Timeline timeline = bigTimeline();
  const qv::TimelineScale scale = qv::TimelineScale::numeric(0, 10000, QStringLiteral("Year"), QString());
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv::TimelineResolvedLayout::resolve(timeline, scale, 4000, false, QStringLiteral("#ff336699"),
                                                                 qv::timelineEventLabelSize, qv::timelineAxisLabelWidth));
  }
}
BENCHMARK(BM_Resolve5000Events50Lanes)->Unit(benchmark::kMillisecond);

void BM_FirstResolve5000Events50Lanes(benchmark::State& state) {
  qvbench::targetMs(state, 100);
  const qv::Timeline timeline = bigTimeline();
  const qv::TimelineScale scale = qv::TimelineScale::numeric(0, 10000, QStringLiteral("Year"), QString());
  for (auto _ : state) {
    state.PauseTiming();
    qv::forgetTimelineTextMetrics();
    state.ResumeTiming();
    benchmark::DoNotOptimize(qv::TimelineResolvedLayout::resolve(timeline, scale, 4000, false, QStringLiteral("#ff336699"),
                                                                 qv::timelineEventLabelSize, qv::timelineAxisLabelWidth));
  }
}
BENCHMARK(BM_FirstResolve5000Events50Lanes)->Unit(benchmark::kMillisecond);

void BM_SortOf5000Events(benchmark::State& state) {
  qvbench::reference(state);
  const qv::Timeline timeline = bigTimeline();
  for (auto _ : state) {
    std::vector<qv::TimelineEvent> events = *timeline.events;
    std::sort(events.begin(), events.end(),
              [](const qv::TimelineEvent& a, const qv::TimelineEvent& b) { return *a.startValue < *b.startValue; });
    benchmark::DoNotOptimize(events.data());
  }
}
BENCHMARK(BM_SortOf5000Events)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
