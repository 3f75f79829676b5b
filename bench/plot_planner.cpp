// The plot planner's hot paths. Building and painting one frame of the plot grid with 200 scenes
// and 20 threads (every cell holding a note of its own): target under 16 ms in Release, for the first
// build of a grid just opened as for the rebuild of an open one. An offline scene update
// on a cached plot of 100 chapters of 20 scenes, both cached copies read, patched and written back:
// target under 30 ms. What the plot editor derives again on every reload of a plot of 5 books with 40
// chapters of 10 scenes each (the sorted lists, the statistics and the acts of every scope): target
// under 5 ms in Release.

#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/plot_book.h"
#include "client/protocol/definitions/plot_chapter.h"
#include "client/protocol/definitions/plot_part.h"
#include "client/protocol/definitions/plot_scene.h"
#include "client/protocol/definitions/plot_thread.h"
#include "client/protocol/definitions/plot_thread_cell.h"
#include "client/protocol/definitions/scene.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "studio/local/cache_store.h"
#include "studio/planning/plot_grid/plot_grid_view.h"
#include "studio/planning/plotting/plot_structure.h"
#include "studio/planning/plotting/plotting_editor.h"
#include "studio/providers/plot_actions.h"
#include "studio/providers/plot_provider.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench_targets.h"
#include "widgets_main.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

qv::Uuid planBenchId(int n) {
  return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// 200 scenes in 20 chapters and 20 threads, every cell holding a note of its own.
struct GridData {
  std::vector<qv::_SceneCol> columns;
  std::vector<qv::PlotThread> threads;
  std::vector<qv::PlotThreadCell> cells;

  GridData() {
    for (int s = 0; s < 200; ++s) {
      qv::Scene scene{};
      scene.id = planBenchId(1000 + s);
      scene.title = QStringLiteral("Scene %1 at the harbour").arg(s);
      columns.push_back({scene, QStringLiteral("Chapter %1").arg(s / 10)});
    }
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
  }
};

void buildAndPaint(qv::PlotGridCanvas& canvas, const GridData& data, QImage& frame) {
  canvas.setGrid(data.columns, data.threads, qv::plot_grid::cellsByKey(data.cells));
  QPainter painter(&frame);
  canvas.render(&painter, QPoint(), QRegion(0, 0, frame.width(), frame.height()));
  benchmark::DoNotOptimize(frame.bits());
}

// A rebuild of an open grid, as after every thread or note write.
void BM_PlotGridBuildAndPaintOneFrame(benchmark::State& state) {
  qvbench::targetMs(state, 16);
  const GridData data;
  qv::state::Container container;
  qv::PlotGridCanvas canvas(container.ref());
  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) buildAndPaint(canvas, data, frame);
}
BENCHMARK(BM_PlotGridBuildAndPaintOneFrame)->Unit(benchmark::kMillisecond);

// The first build of a grid just opened: a new canvas every round, no text measured before.
void BM_PlotGridFirstBuildAndPaint(benchmark::State& state) {
  qvbench::targetMs(state, 16);
  const GridData data;
  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  qv::state::Container container;
  for (auto _ : state) {
    qv::PlotGridCanvas canvas(container.ref());
    buildAndPaint(canvas, data, frame);
  }
}
BENCHMARK(BM_PlotGridFirstBuildAndPaint)->Unit(benchmark::kMillisecond);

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

QCoro::Task<void> runPatch(qv::state::SharedRef ref, qv::Uuid projectId, qv::Uuid plotId, qv::PlotScene scene,
                           std::shared_ptr<bool> done) {
  std::function<qv::Plot(qv::Plot)> change = [scene](qv::Plot plot) {
    return qv::editPlotScenes(std::move(plot), scene.plotChapterId, qv::ListEdit<qv::PlotScene>::updating(scene));
  };
  auto patched = qv::PlotActions::_mutatePlot(ref, projectId, plotId, std::move(change));
  co_await std::move(patched);
  *done = true;
}

void BM_OfflineSceneUpdateOnALargeCachedPlot(benchmark::State& state) {
  qvbench::targetMs(state, 30);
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

// 5 books of 40 chapters of 10 scenes, each book with 4 parts its chapters are filed under.
qv::Plot booksPlot() {
  qv::Plot plot{};
  plot.id = planBenchId(2);
  plot.name = QStringLiteral("Saga Arc");
  int next = 100000;
  std::vector<qv::PlotBook> books;
  std::vector<qv::PlotPart> parts;
  const QStringList statuses{"outlined", "planned", "drafted", "revised", "final"};
  for (int b = 0; b < 5; ++b) {
    qv::PlotBook book{};
    book.id = planBenchId(next++);
    book.plotId = plot.id;
    book.title = QStringLiteral("Book %1").arg(b + 1);
    book.bookNumber = b + 1;
    book.sortOrder = 4 - b;  // stored against their order, as after a reorder
    std::vector<qv::Uuid> partIds;
    for (int p = 0; p < 4; ++p) {
      qv::PlotPart part{};
      part.id = planBenchId(next++);
      part.plotId = plot.id;
      part.plotBookId = book.id;
      part.title = QStringLiteral("Part %1").arg(p + 1);
      part.sortOrder = p;
      partIds.push_back(part.id);
      parts.push_back(part);
    }
    std::vector<qv::PlotChapter> chapters;
    for (int c = 0; c < 40; ++c) {
      qv::PlotChapter chapter{};
      chapter.id = planBenchId(next++);
      chapter.plotId = plot.id;
      chapter.plotBookId = book.id;
      chapter.plotPartId = partIds[std::size_t(c % 4)];
      chapter.title = QStringLiteral("Chapter %1").arg(c + 1);
      chapter.chapterNumber = c + 1;
      chapter.sortOrder = 39 - c;
      std::vector<qv::PlotScene> scenes;
      for (int s = 0; s < 10; ++s) {
        qv::PlotScene scene{};
        scene.id = planBenchId(next++);
        scene.plotChapterId = chapter.id;
        scene.title = QStringLiteral("Scene %1").arg(s + 1);
        scene.sceneNumber = s + 1;
        scene.sortOrder = s;
        scene.status = statuses[(b + c + s) % int(statuses.size())];
        scene.targetWordCount = 1200;
        scenes.push_back(scene);
      }
      chapter.scenes = std::move(scenes);
      chapters.push_back(std::move(chapter));
    }
    book.chapters = std::move(chapters);
    books.push_back(std::move(book));
  }
  plot.books = std::move(books);
  plot.parts = std::move(parts);
  plot.chapters = std::vector<qv::PlotChapter>{};
  return plot;
}

void BM_PlotEditorRebuildOfFiveBooks(benchmark::State& state) {
  qvbench::targetMs(state, 5);
  const qv::Plot plot = booksPlot();
  const qv::Uuid selected = (*(*(*plot.books)[2].chapters)[20].scenes)[5].id;
  // What the editor derives on a reload (its strip and the selected scene) and the acts the outline
  // regroups: the plot level and every book.
  auto rebuild = [&] {
    const qv::plotting::PlotLists lists(plot);
    const qv::plotting::PlotStats stats = qv::plotting::plotStats(lists.allChapterRefs());
    const std::optional<qv::PlotScene> scene = lists.sceneById(selected);
    std::size_t acts = qv::plotting::groupIntoActs(lists.chapters(), qv::plotting::StructureTemplate::threeAct).size();
    for (const qv::PlotBook& book : *plot.books)
      acts += qv::plotting::groupIntoActs(lists.chaptersForBook(book.id), qv::plotting::StructureTemplate::threeAct).size();
    benchmark::DoNotOptimize(stats.target);
    benchmark::DoNotOptimize(acts);
    benchmark::DoNotOptimize(scene.has_value());
  };
  // In the running studio other live objects sit above the lists a rebuild frees, so the allocator
  // keeps and reuses that memory. Alone in this process the freed lists would be the top of the heap,
  // handed back to the system and faulted in again on every round, which measures the kernel's page
  // faults instead of the rebuild: the heap keeps its memory here as it does there.
#ifdef __GLIBC__
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
  rebuild();
  for (auto _ : state) rebuild();
#ifdef __GLIBC__
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);  // the default again for the benchmarks that follow
#endif
}
BENCHMARK(BM_PlotEditorRebuildOfFiveBooks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }
