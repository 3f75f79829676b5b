// Peak memory with a large project open: a project of 2,000 scenes and 300,000 words in the project tree
// (every chapter open), a 60,000-word chapter tab (40 formatted scenes in the manuscript editor) and the
// plot editor's corkboard, outline and beat grid of a 2,000-scene plot, all shown and painted offscreen.
// Reports the process's peak resident set in MB (counter "peak_rss_mb"); target under 400 MB.
// Read on 2026-12-18 in Release, offscreen, on 2 of 8 shared cores: 98.5 to 102 MB.

#include "bench_targets.h"
#include "widgets_main.h"
#include "sample_manuscript.h"
#include "sample_plot.h"

#include "platform/state/container.h"
#include "studio/planning/plotting/plot_beat_grid_view.h"
#include "studio/planning/plotting/plot_corkboard_view.h"
#include "studio/planning/plotting/plot_outline_view.h"
#include "studio/project/project_tree_item_model.h"
#include "studio/project/project_tree_model.h"
#include "studio/project/project_tree_structure.h"

#include <QApplication>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

double peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_PeakMemoryWithALargeProjectOpen(benchmark::State& state) {
  qvbench::targetBelow(state, "peak_rss_mb", 400);
  for (auto _ : state) {
    // The tree: 100 chapters of 20 scenes of 150 words.
    qv::ProjectTreeInputs inputs;
    inputs.project = qvbench::largeProject(100, 20, 150);
    qv::ProjectTreeItemModel model(nullptr);
    model.reset(qv::buildBooksRoot(inputs));
    QTreeView tree;
    tree.setModel(&model);
    tree.expandAll();
    tree.resize(320, 900);
    tree.show();

    // A chapter tab of 40 scenes of 1,500 words.
    qvbench::ChapterBench chapter(40);
    auto editor = chapter.open();

    // The three plot views over a plot of 2,000 scenes.
    const qv::Plot plot = qvbench::largePlot(2);
    qv::plotting::PlotViewHandlers handlers;
    qv::state::Container container;
    qv::plotting::CorkboardView corkboard(handlers, container.ref());
    qv::plotting::OutlineView outline(handlers, container.ref());
    qv::plotting::BeatGridView grid(handlers, container.ref());
    for (qv::plotting::PlotView* view : std::initializer_list<qv::plotting::PlotView*>{&corkboard, &outline, &grid}) {
      view->resize(1400, 900);
      view->show();
      view->showPlot(plot, qv::plotting::StructureTemplate::threeAct, std::nullopt);
    }
    QCoreApplication::processEvents();
    for (QWidget* shown : std::initializer_list<QWidget*>{&tree, &corkboard, &outline, &grid}) {
      benchmark::DoNotOptimize(shown->grab());
    }
    state.counters["peak_rss_mb"] = peakRssMb();
  }
}
BENCHMARK(BM_PeakMemoryWithALargeProjectOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }
