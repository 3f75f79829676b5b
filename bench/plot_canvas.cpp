// The plot canvas at a large plot's size, 50 chapters of 4 scenes: one painted frame (grid, edges and
// nodes) with every node in view, at zoom 1, while panning and while dragging, target under 16 ms in
// Release; a fit to screen and one drag step (move plus the restarted save delay), each under 1 ms.

#include "platform/async/fake_clock.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/planning/plotting/plot_canvas_view.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "bench_targets.h"
#include "widgets_main.h"

namespace {

qv::Plot largePlot() {
  qv::Plot plot;
  plot.name = QStringLiteral("Long Voyage");
  std::vector<qv::PlotChapter> chapters;
  for (int c = 0; c < 50; ++c) {
    qv::PlotChapter chapter;
    chapter.title = QStringLiteral("Chapter %1: the crossing that took longer than anyone planned").arg(c + 1);
    chapter.chapterNumber = c + 1;
    chapter.sortOrder = c;
    // Integer division splits the chapters into three acts: c 0 to 16 is Act 1, 17 to 33 is Act 2,
    // and 34 to 49 is Act 3, one chapter shorter.
    chapter.actLabel = QStringLiteral("Act %1").arg(c / 17 + 1);
    std::vector<qv::PlotScene> scenes;
    for (int s = 0; s < 4; ++s) {
      qv::PlotScene scene;
      scene.plotChapterId = chapter.id;
      scene.title = QStringLiteral("Scene %1 of chapter %2, where the weather turns").arg(s + 1).arg(c + 1);
      scene.sceneNumber = s + 1;
      scene.sortOrder = s;
      scene.status = QStringLiteral("drafted");
      scene.beatTag = QStringLiteral("Midpoint");
      scene.povCharacter = QStringLiteral("Ysolde Marr");
      scene.targetWordCount = 2500;
      scenes.push_back(scene);
    }
    chapter.scenes = scenes;
    chapters.push_back(chapter);
  }
  plot.chapters = chapters;
  return plot;
}

// A plot view with everything it depends on. The view takes the container, preferences and clock
// in its initializer, so they must stay declared above it: members are built in that order and
// destroyed in reverse, which keeps them alive for as long as the view.
struct Canvas {
  qv::state::Container container;
  qv::FakeClock clock;
  qv::MemoryPreferences prefs;
  qv::plotting::PlotCanvasView view{qv::plotting::PlotViewHandlers{}, container.ref(), &prefs, clock};
  explicit Canvas(QSize size) {
    view.resize(size);
    // A widget that has not been shown gets its resize event only on showing, so the state is told
    // the viewport size directly, before the plot arrives.
    view.canvasState().setViewportSize(QSizeF(size));
    view.showPlot(largePlot(), qv::plotting::StructureTemplate::threeAct, std::nullopt);
  }
};

// Times painting alone: the canvas, its plot and the image are made before the loop. The transform
// is set after the constructor has shown the plot, so it replaces whatever view that left. Each
// round opens and ends its own painter on the one reused image, so the frame is finished before
// its pixels are read.
void paintFrames(benchmark::State& state, QSize size, qv::plotting::CanvasTransform transform) {
  Canvas canvas(size);
  canvas.view.canvasState().setTransform(transform);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    canvas.view.paintCanvas(painter, QSizeF(size));
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_CanvasFrameEveryNodeInView(benchmark::State& state) {
  qvbench::targetMs(state, 16);
  // At zoom 0.1 a viewport of 2400 × 900 spans 24000 × 9000 canvas units, which is how the whole
  // plot comes into view.
  paintFrames(state, QSize(2400, 900), qv::plotting::CanvasTransform{0.1, QPointF(0, 0)});
}
BENCHMARK(BM_CanvasFrameEveryNodeInView)->Unit(benchmark::kMillisecond);

void BM_CanvasFrameAtZoomOne(benchmark::State& state) {
  qvbench::targetMs(state, 16);
  paintFrames(state, QSize(1600, 1000), qv::plotting::CanvasTransform{});
}
BENCHMARK(BM_CanvasFrameAtZoomOne)->Unit(benchmark::kMillisecond);

// A frame while panning: the backdrop (background and grid) is drawn anew each time.
void BM_CanvasFramePanning(benchmark::State& state) {
  qvbench::targetMs(state, 16);
  const QSize size(1600, 1000);
  Canvas canvas(size);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  double sign = 1;
  for (auto _ : state) {
    // The shift is never zero, so each round asks for a new offset. Sideways it swings by 7 and
    // back, while y goes on by 3.
    canvas.view.canvasState().panBy(QPointF(7 * sign, 3));
    sign = -sign;
    QPainter painter(&image);
    canvas.view.paintCanvas(painter, QSizeF(size));
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_CanvasFramePanning)->Unit(benchmark::kMillisecond);

// A frame while dragging a node in view: the node moves, the backdrop stays.
void BM_CanvasFrameDragging(benchmark::State& state) {
  qvbench::targetMs(state, 16);
  const QSize size(1600, 1000);
  Canvas canvas(size);
  // The id is turned into text once, outside the loop, so the conversion is not part of the frame
  // time.
  const QString id = canvas.view.canvasState().chapters()[1].id.toString();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  double sign = 1;
  for (auto _ : state) {
    // Offsets alternate between (5, 2) and (-5, -2): every frame has a move to show, yet two
    // rounds add up to nothing, so the node does not wander off during a long run.
    canvas.view.canvasState()._moveNode(id, QPointF(5 * sign, 2 * sign));
    sign = -sign;
    QPainter painter(&image);
    canvas.view.paintCanvas(painter, QSizeF(size));
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_CanvasFrameDragging)->Unit(benchmark::kMillisecond);

void BM_CanvasFitToScreen(benchmark::State& state) {
  qvbench::targetMs(state, 1);
  Canvas canvas(QSize(1600, 1000));
  for (auto _ : state) {
    // Goes back to the default transform first, so each fit starts from the same view rather than
    // from the result of the last one. This reset is timed along with the fit.
    canvas.view.canvasState().setTransform({});
    canvas.view.canvasState()._fitToScreen();
    benchmark::DoNotOptimize(canvas.view.canvasState().transform());
  }
}
// Reported in microseconds, while the target is given in milliseconds: the limit of 1 ms reads as
// 1000 here.
BENCHMARK(BM_CanvasFitToScreen)->Unit(benchmark::kMicrosecond);

void BM_CanvasDragStep(benchmark::State& state) {
  qvbench::targetMs(state, 1);
  Canvas canvas(QSize(1600, 1000));
  // A chapter from the middle of the 50. Nothing is painted in this loop, so the figure is the
  // cost of the move itself, and the fake clock is not advanced between steps.
  const QString id = canvas.view.canvasState().chapters()[25].id.toString();
  double sign = 1;
  for (auto _ : state) {
    canvas.view.canvasState()._moveNode(id, QPointF(3 * sign, 2));
    sign = -sign;
  }
}
BENCHMARK(BM_CanvasDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace

// The BENCHMARK lines above register themselves during static initialization, before main runs, so
// nothing is left to register here.
int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }
