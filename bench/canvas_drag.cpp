// One drag step on each canvas as the author makes it: a real mouse move sent to the shown widget,
// then the repaint it asks for, on canvases of 1,000 elements or more (target under 8 ms a step).
// The mind map (1,000 nodes at fit), the research board (1,000 notes), the plot canvas (a plot of
// 1,000 scenes in 100 chapters) and the timeline (1,000 events, dragged after the long press).

#include "platform/async/fake_clock.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/planning/mind_map/mind_map_layout.h"
#include "studio/planning/mind_map/mind_map_widget.h"
#include "studio/planning/plotting/plot_canvas_view.h"
#include "studio/planning/research_board/research_board_canvas.h"
#include "studio/planning/timeline/timeline_widget.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/preferences_provider.h"

#include <QApplication>
#include <QMouseEvent>

#include <functional>

#include <benchmark/benchmark.h>

#include "bench_targets.h"
#include "sample_plot.h"
#include "widgets_main.h"

namespace {

using namespace qv;

// Delivers the event synchronously, so the widget's handler has run when this returns. `held` is
// what the event reports as buttons still down, which is why a release passes Qt::NoButton.
void send(QWidget& target, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
  QMouseEvent event(type, at, target.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

// Presses `surface` at `from` (then runs `held`, for a canvas whose drag starts on a long press),
// moves past the drag threshold, then times each further move and the paint that follows it; the
// pointer goes back and forth so the item stays where it was.
void dragSteps(benchmark::State& state, QWidget& window, QWidget& surface, QPointF from,
               const std::function<void()>& held = {}) {
  window.show();
  // Lets the showing, layout and first paint finish before the press, so that none of it falls
  // into the timed steps.
  QApplication::processEvents();
  send(surface, QEvent::MouseButtonPress, from, Qt::LeftButton);
  if (held) held();
  // 12 right and 6 down is 18 in Manhattan length, against Qt's default drag distance of 10. The
  // events are drained after this move too, which keeps the start of the drag and its repaint out
  // of the first timed step.
  QPointF at = from + QPointF(12, 6);
  send(surface, QEvent::MouseMove, at, Qt::LeftButton);
  QApplication::processEvents();
  double sign = 1;
  for (auto _ : state) {
    // From the press point the pointer goes (12, 6), (18, 9), (12, 6) and so on, so it does not
    // fall back inside the threshold.
    at += QPointF(6 * sign, 3 * sign);
    sign = -sign;
    send(surface, QEvent::MouseMove, at, Qt::LeftButton);
    // A widget's update() only posts its repaint, so the paint is part of the step only because
    // the queue is emptied here.
    QApplication::processEvents();
  }
  send(surface, QEvent::MouseButtonRelease, at, Qt::NoButton);
  window.hide();
}

MindMapContent mindMap(int count) {
  MindMapContent content;
  for (int i = 0; i < count; ++i) {
    content.nodes.push_back(MindMapNode{.id = QStringLiteral("n%1").arg(i), .text = QStringLiteral("Idea %1").arg(i)});
    if (i > 0) {
      // Each node hangs from node (i - 1) / 4, which makes a tree with up to four children a node:
      // n1 to n4 hang from n0, n5 from n1. The root gets no link, and back() is the node pushed
      // just above.
      content.links.push_back({QStringLiteral("l%1").arg(i), QStringLiteral("n%1").arg((i - 1) / 4), content.nodes.back().id});
    }
  }
  // The layout runs once the tree is complete, since it works from the nodes and links together;
  // until then the nodes have no place of their own.
  const auto positions = mindMapAutoLayout(content);
  for (auto& node : content.nodes) node.position = positions.value(node.id);
  return content;
}

void BM_MindMapDragStep1000(benchmark::State& state) {
  qvbench::targetMs(state, 8);
  state::Container container;
  MindMapWidget widget(container.ref(), mindMap(1000), {});
  widget.resize(1280, 800);
  widget.show();
  QApplication::processEvents();
  widget.fitToView();
  // Taken after the fit, because the press point below depends on the view it leaves. Index 7 is
  // n7, a child of n1; its box is in map coordinates and toViewport turns the centre into a point
  // on the widget.
  const MindMapNode& node = widget.state().content().nodes[7];
  dragSteps(state, widget, widget, widget.view().toViewport(widget.state().nodeBox(node).center()));
}
BENCHMARK(BM_MindMapDragStep1000)->Unit(benchmark::kMillisecond);

ResearchBoardContent board(int count) {
  ResearchBoardContent content;
  for (int i = 0; i < count; ++i) {
    // Rows of 40 make 25 rows, with gaps of 50 across and 40 down between notes, so none overlap.
    content.elements.push_back(CanvasElement(QStringLiteral("note-%1").arg(i), ElementType::text,
                                             QPointF((i % 40) * 300, (i / 40) * 240), QSizeF(250, 200),
                                             QStringLiteral("Note %1 with **bold** text").arg(i)));
  }
  return content;
}

void BM_BoardDragStep1000(benchmark::State& state) {
  qvbench::targetMs(state, 8);
  ResearchBoardContent content = board(1000);
  state::Container container;
  ResearchBoardCanvas canvas(container.ref(), content, QStringLiteral("board"), {}, {0xFF2196F3u});
  canvas.resize(1280, 800);
  canvas.show();
  QApplication::processEvents();
  const QTransform view = canvas.viewTransform();
  // Element 3 starts at (900, 0), so its centre is (1025, 100) on the board; the canvas's own
  // transform turns that into the point to press.
  dragSteps(state, canvas, canvas, view.map(content.elements[3].rect().center()));
}
BENCHMARK(BM_BoardDragStep1000)->Unit(benchmark::kMillisecond);

void BM_PlotCanvasDragStep1000(benchmark::State& state) {
  qvbench::targetMs(state, 8);
  // The clock and preferences are declared before the container and the view, which hold on to
  // them: locals are destroyed in reverse order, so they outlive both users.
  FakeClock clock;
  MemoryPreferences prefs;
  state::Container container;
  plotting::PlotCanvasView view(plotting::PlotViewHandlers{}, container.ref(), &prefs, clock);
  view.resize(1600, 1000);
  view.canvasState().setViewportSize(QSizeF(1600, 1000));
  view.showPlot(qvbench::largePlot(), plotting::StructureTemplate::threeAct, std::nullopt);
  view.show();
  QApplication::processEvents();
  // The mouse events go to this child and not to the view around it. It is looked up by object
  // name, so a new name in the view has to be followed here.
  auto* surface = view.findChild<QWidget*>(QStringLiteral("canvasSurface"));
  const QString id = view.canvasState().chapters()[1].id.toString();
  const QPointF corner = *view.canvasState().position(id);
  // The press lands 40 right of and 120 below the second chapter's corner. The point goes through
  // two changes of coordinates: from the canvas to the view here, then from the view to the
  // surface by mapFrom.
  const QPointF at = view.canvasState().transform().toViewport(corner + QPointF(40, 120));
  dragSteps(state, view, *surface, surface->mapFrom(&view, at));
}
BENCHMARK(BM_PlotCanvasDragStep1000)->Unit(benchmark::kMillisecond);

void BM_TimelineDragStep1000(benchmark::State& state) {
  qvbench::targetMs(state, 8);
  FakeClock clock;
  MemoryPreferences prefs;
  // Both providers are overridden so that the widget takes its time from the fake clock, which
  // lets the bench move the long press along by hand.
  state::Container container{{clockProvider.overrideWithValue(&clock), preferencesProvider.overrideWithValue(&prefs)}};
  Timeline timeline{};
  timeline.id = Uuid::mint();
  timeline.projectId = Uuid::mint();
  timeline.name = QStringLiteral("Harbour chronicle");
  timeline.coordinateMode = TimelineCoordinateMode::numeric;
  timeline.startValue = 0;
  timeline.endValue = 10000;
  timeline.delineationsCount = 0;
  timeline.createdAt = Timestamp::fromMillis(1000);
  std::vector<TimelineEvent> events;
  for (int i = 0; i < 1000; ++i) {
    TimelineEvent event{};
    event.id = Uuid::mint();
    event.timelineId = timeline.id;
    event.title = QStringLiteral("Event %1").arg(i);
    // Events start 10 apart and last 25, so neighbours overlap: event 40 runs from 400 to 425,
    // while event 42 starts at 420. The layout therefore has to deal with crowded marks.
    event.startValue = i * 10.0;
    event.endValue = i * 10.0 + 25;
    event.createdAt = Timestamp::fromMillis(1000);
    events.push_back(std::move(event));
  }
  // Copied and not moved, because the id of events[40] is still read from the local list below.
  timeline.events = events;
  TimelineWidget widget(container.ref(), timeline, TimelineWidgetRequests{});
  widget.resize(1280, 800);
  widget.show();
  QApplication::processEvents();
  // The layout is asked for after the widget has been shown and its events handled. The mark's
  // centre is in layout coordinates, so it goes through the widget's transform before the press.
  const QPointF grab = widget.lastLayout()->eventById(events[40].id).markRect.center();
  QWidget& surface = *widget.viewport();
  // Runs between the press and the first move: 500 ms pass on the fake clock, so the long press
  // comes due without a real wait.
  dragSteps(state, widget, surface, widget.transform().map(grab),
            [&clock] { clock.advance(std::chrono::milliseconds(500)); });
}
BENCHMARK(BM_TimelineDragStep1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }
