// The plot planner's two hot paths. Building and painting one frame of the plot grid with 200 scenes
// and 20 threads (every cell holding a note): target under 16 ms in Release. An offline scene update
// on a cached plot of 100 chapters of 20 scenes, both cached copies read, patched and written back:
// target under 30 ms.

#include "client/protocol/definitions/all_records.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "studio/local/cache_store.h"
#include "studio/planning/plot_grid/plot_grid_view.h"
#include "studio/providers/plot_actions.h"
#include "studio/providers/plot_provider.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

qv::Uuid planBenchId(int n) {
  return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

void BM_PlotGridBuildAndPaintOneFrame(benchmark::State& state) {
  std::vector<qv::_SceneCol> columns;
  for (int s = 0; s < 200; ++s) {
    qv::Scene scene{};
    scene.id = planBenchId(1000 + s);
    scene.title = QStringLiteral("Scene %1 at the harbour").arg(s);
    columns.push_back({scene, QStringLiteral("Chapter %1").arg(s / 10)});
  }
  std::vector<qv::PlotThread> threads;
  std::vector<qv::PlotThreadCell> cells;
  for (int t = 0; t < 20; ++t) {
    qv::PlotThread thread{};
    thread.id = planBenchId(t + 1);
    thread.name = QStringLiteral("Thread %1").arg(t);
    thread.color = qv::plot_grid::nextThreadColor(t);
    threads.push_back(thread);
    for (const auto& column : columns) {
      qv::PlotThreadCell cell{};
      cell.threadId = thread.id;
      cell.sceneId = column.scene.id;
      cell.note = QStringLiteral("The keeper hides lantern %1 before the storm reaches the bay and nobody sees")
                      .arg(t * 1000 + int(cells.size()));
      cells.push_back(cell);
    }
  }
  qv::PlotGridCanvas canvas;
  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    canvas.setGrid(columns, threads, qv::plot_grid::cellsByKey(cells));
    QPainter painter(&frame);
    canvas.render(&painter, QPoint(), QRegion(0, 0, frame.width(), frame.height()));
    benchmark::DoNotOptimize(frame.bits());
  }
}
BENCHMARK(BM_PlotGridBuildAndPaintOneFrame)->Unit(benchmark::kMillisecond);

qv::Plot largePlot(const qv::Uuid& projectId) {
  qv::Plot plot{};
  plot.id = planBenchId(1);
  plot.projectId = projectId;
  plot.name = QStringLiteral("Long Arc");
  std::vector<qv::PlotChapter> chapters;
  int next = 100;
  for (int c = 0; c < 100; ++c) {
    qv::PlotChapter chapter{};
    chapter.id = planBenchId(next++);
    chapter.plotId = plot.id;
    chapter.title = QStringLiteral("Chapter %1").arg(c);
    chapter.chapterNumber = c + 1;
    chapter.sortOrder = c;
    std::vector<qv::PlotScene> scenes;
    for (int s = 0; s < 20; ++s) {
      qv::PlotScene scene{};
      scene.id = planBenchId(next++);
      scene.plotChapterId = chapter.id;
      scene.title = QStringLiteral("Scene %1").arg(s);
      scene.summary = QStringLiteral("Something turns here and the keeper notices");
      scene.sceneNumber = s + 1;
      scene.sortOrder = s;
      scene.status = QStringLiteral("outlined");
      scenes.push_back(scene);
    }
    chapter.scenes = std::move(scenes);
    chapters.push_back(std::move(chapter));
  }
  plot.chapters = std::move(chapters);
  return plot;
}

QCoro::Task<void> runPatch(qv::state::Ref& ref, qv::Uuid projectId, qv::Uuid plotId, qv::PlotScene scene,
                           std::shared_ptr<bool> done) {
  std::function<qv::Plot(qv::Plot)> change = [scene](qv::Plot plot) {
    return qv::editPlotScenes(std::move(plot), scene.plotChapterId, qv::ListEdit<qv::PlotScene>::updating(scene));
  };
  auto patched = qv::PlotActions::_mutatePlot(ref, projectId, plotId, std::move(change));
  co_await std::move(patched);
  *done = true;
}

void BM_OfflineSceneUpdateOnALargeCachedPlot(benchmark::State& state) {
  QTemporaryDir dir;
  const qv::CacheStore cache(dir.path());
  const qv::Uuid projectId = planBenchId(9);
  const qv::Plot plot = largePlot(projectId);
  const QString list = qv::plotListText({plot});
  const QString own = qv::plotText(plot);
  qv::state::Container container({qv::cacheStoreProvider.overrideWithValue(cache)});
  qv::PlotScene scene = (*(*plot.chapters)[50].scenes)[10];
  scene.title = QStringLiteral("Renamed");
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto a = cache.put(qv::CK::plots(projectId), list);
      auto b = cache.put(qv::CK::plot(plot.id), own);
    }
    state.ResumeTiming();
    auto done = std::make_shared<bool>(false);
    runPatch(container.ref(), projectId, plot.id, scene, done);
    while (!*done) QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_OfflineSceneUpdateOnALargeCachedPlot)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
