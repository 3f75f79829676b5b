// The plot editor's corkboard, outline and beat grid on a plot of 3 books, 100 chapters and 1,000 scenes
// (and the same plot five times longer), offscreen in Release:
// - one scene's status changes and every view takes the reloaded plot: under 50 ms for the three views
//   together, each updating only the widgets of changed records;
// - the first show of the view the author sees, built and painted: under 300 ms at 1,000 scenes and under
//   600 ms at 5,000 (widgets exist only for what is in or near the viewport);
// - a switch to a view not built yet, built and painted beside the one shown: under 300 ms;
// - one scrolled frame of a shown view (scroll by a third of the viewport, and the frame the window paints
//   for it): under 16 ms.
// `--shots <folder>` writes a PNG of each view of that plot instead, to look at them.

#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/plot_scene.h"
#include "platform/state/container.h"
#include "studio/planning/plotting/plot_beat_grid_view.h"
#include "studio/planning/plotting/plot_corkboard_view.h"
#include "studio/planning/plotting/plot_outline_view.h"

#include <memory>
#include <string>

#include <QApplication>
#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include "bench_targets.h"
#include "sample_plot.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qv;
using namespace qv::plotting;

using qvbench::largePlot;

enum Which { corkboard, outline, grid };

// The views paint in the classic theme a container without preferences serves.
state::Ref& viewRef() {
  static state::Container container;
  return container.ref();
}

std::unique_ptr<PlotView> makeView(int which, const PlotViewHandlers& handlers) {
  switch (which) {
    case corkboard: return std::make_unique<CorkboardView>(handlers, viewRef());
    case outline: return std::make_unique<OutlineView>(handlers, viewRef());
    default: return std::make_unique<BeatGridView>(handlers, viewRef());
  }
}

const char* viewName(int which) {
  static const char* names[] = {"corkboard", "outline", "beat grid"};
  return names[which];
}

// Lays out and paints the view as the next frame would.
void paintFrame(QWidget* view) {
  QCoreApplication::processEvents();
  benchmark::DoNotOptimize(view->grab());
}

void BM_OneStatusChangeUpdatesTheViews(benchmark::State& state) {
  qvbench::targetMs(state, 50);
  Plot plot = largePlot();
  PlotViewHandlers handlers;
  CorkboardView corkboard(handlers, viewRef());
  OutlineView outline(handlers, viewRef());
  BeatGridView grid(handlers, viewRef());
  for (PlotView* view : std::initializer_list<PlotView*>{&corkboard, &outline, &grid}) {
    view->resize(1400, 900);
    view->show();
    view->showPlot(plot, StructureTemplate::threeAct, std::nullopt);
  }
  QCoreApplication::processEvents();
  PlotScene& scene = (*(*plot.books)[1].chapters)[7].scenes->at(4);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    scene.status = flip ? QStringLiteral("final") : QStringLiteral("drafted");
    for (PlotView* view : std::initializer_list<PlotView*>{&corkboard, &outline, &grid}) {
      view->showPlot(plot, StructureTemplate::threeAct, scene.id);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
}
BENCHMARK(BM_OneStatusChangeUpdatesTheViews)->Unit(benchmark::kMillisecond);

// Opening the plot: the view the author sees built from nothing, laid out and painted.
void BM_FirstShowOfTheVisibleView(benchmark::State& state) {
  const int which = int(state.range(0));
  const int scale = int(state.range(1));
  qvbench::targetMs(state, scale == 1 ? 300 : 600);
  state.SetLabel(std::string(viewName(which)) + (scale == 1 ? ", 1,000 scenes" : ", 5,000 scenes"));
  const Plot plot = largePlot(scale);
  PlotViewHandlers handlers;
  for (auto _ : state) {
    std::unique_ptr<PlotView> view = makeView(which, handlers);
    view->resize(1400, 900);
    view->show();
    view->showPlot(plot, StructureTemplate::threeAct, std::nullopt);
    paintFrame(view.get());
    state.PauseTiming();
    view.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstShowOfTheVisibleView)
    ->Args({corkboard, 1})
    ->Args({outline, 1})
    ->Args({grid, 1})
    ->Args({corkboard, 5})
    ->Args({outline, 5})
    ->Args({grid, 5})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// From the corkboard to a view not built yet, in the editor's stack of views.
void BM_SwitchToAViewNotYetBuilt(benchmark::State& state) {
  const int which = int(state.range(0));
  qvbench::targetMs(state, 300);
  state.SetLabel(std::string("corkboard to ") + viewName(which));
  const Plot plot = largePlot();
  PlotViewHandlers handlers;
  for (auto _ : state) {
    state.PauseTiming();
    QStackedWidget stack;
    stack.resize(1400, 900);
    auto* board = new CorkboardView(handlers, viewRef());
    stack.addWidget(board);
    stack.show();
    board->showPlot(plot, StructureTemplate::threeAct, std::nullopt);
    paintFrame(&stack);
    state.ResumeTiming();
    PlotView* next = makeView(which, handlers).release();
    stack.addWidget(next);
    stack.setCurrentWidget(next);
    next->showPlot(plot, StructureTemplate::threeAct, std::nullopt);
    paintFrame(&stack);
  }
}
BENCHMARK(BM_SwitchToAViewNotYetBuilt)->Arg(outline)->Arg(grid)->Unit(benchmark::kMillisecond)->Iterations(3);

// Counts the paint events a widget gets.
class PaintCount : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// One frame while scrolling through a shown view: a third of the viewport further, then the frame the
// window paints for it through its backing store (the scrolled pixels moved, the strip that came into
// view painted, as the studio's window does). Painting the whole view again with grab() would count a
// second paint that no scroll makes.
void BM_ScrollFrame(benchmark::State& state) {
  const int which = int(state.range(0));
  qvbench::targetMs(state, 16);
  state.SetLabel(viewName(which));
  const Plot plot = largePlot();
  PlotViewHandlers handlers;
  std::unique_ptr<PlotView> view = makeView(which, handlers);
  view->resize(1400, 900);
  view->show();
  view->showPlot(plot, StructureTemplate::threeAct, std::nullopt);
  paintFrame(view.get());
  auto* area = view->findChild<QAbstractScrollArea*>();
  QScrollBar* bar = which == corkboard ? area->horizontalScrollBar() : area->verticalScrollBar();
  const int step = (which == corkboard ? area->viewport()->width() : area->viewport()->height()) / 3;
  PaintCount painted;
  // The scrolled content: it moves under the viewport, and what comes into view is painted on it.
  QWidget* content = static_cast<QScrollArea*>(area)->widget();
  content->installEventFilter(&painted);
  int value = 0;
  for (auto _ : state) {
    value += step;
    if (value > bar->maximum()) value = 0;
    bar->setValue(value);
    QCoreApplication::processEvents();
  }
  // Every frame measured painted the viewport.
  if (painted.count < int(state.iterations())) {
    state.SkipWithError(("only " + std::to_string(painted.count) + " of the frames painted").c_str());
  }
}
BENCHMARK(BM_ScrollFrame)->Arg(corkboard)->Arg(outline)->Arg(grid)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc == 3 && QByteArray(argv[1]) == "--shots") {
    const Plot plot = largePlot();
    PlotViewHandlers handlers;
    for (int which : {corkboard, outline, grid}) {
      std::unique_ptr<PlotView> view = makeView(which, handlers);
      // The editor's dark view area the views sit on.
      QPalette palette = view->palette();
      palette.setColor(QPalette::Window, QColor(0x1E, 0x22, 0x35));
      view->setPalette(palette);
      view->setAutoFillBackground(true);
      view->resize(1400, 900);
      view->show();
      view->showPlot(plot, StructureTemplate::threeAct, (*(*plot.books)[0].chapters)[0].scenes->at(1).id);
      QCoreApplication::processEvents();
      view->grab().save(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/%1.png").arg(which));
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
