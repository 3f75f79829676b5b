// The research-board canvas at the sizes authors reach: one frame of a 1,000-element board with
// 1,000 connections at fit-to-view (target under 16 ms), and one drag step of a 20-element
// selection with its group frames and guides (under 4 ms).

#include "platform/state/container.h"
#include "studio/planning/research_board/research_board_canvas.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include "bench_targets.h"
#include "widgets_main.h"

namespace {

using namespace qv;

// 50 groups of 19 notes (some with Markdown and tasks), 50 shapes, and 1,000 connections.
ResearchBoardContent largeBoard() {
  ResearchBoardContent content;
  for (int g = 0; g < 50; ++g) {
    // Ten groups a row, 1,400 apart and 1,300 wide, so a gap of 100 stays between them: group 23
    // lies at (4200, 2800).
    content.elements.push_back(CanvasElement(QStringLiteral("group-%1").arg(g), ElementType::group,
                                             QPointF((g % 10) * 1400, (g / 10) * 1400), QSizeF(1300, 1300),
                                             QStringLiteral("Group %1").arg(g)));
    for (int i = 0; i < 19; ++i) {
      const QString text = i % 3 ? QStringLiteral("Note %1 with **bold** text").arg(i)
                                 : QStringLiteral("## Clue %1\n- [ ] ask the keeper\n- [x] check the tide").arg(i);
      // Places are on the board, not relative to the group, hence the group's corner in each sum.
      // Four columns and five rows fit in the frame: note 18 starts 632 right of and 1,032 below
      // the corner and ends at 882 and 1,232, inside 1,300.
      content.elements.push_back(CanvasElement(QStringLiteral("note-%1-%2").arg(g).arg(i), ElementType::text,
                                               QPointF((g % 10) * 1400 + 32 + (i % 4) * 300,
                                                       (g / 10) * 1400 + 72 + (i / 4) * 240),
                                               QSizeF(250, 200), text, QStringLiteral("group-%1").arg(g)));
    }
    ElementProperties shape;
    shape.setString(QStringLiteral("shape"), g % 2 ? QStringLiteral("ellipse") : QStringLiteral("arrow"));
    // The last row of groups ends at 5,600 + 1,300 = 6,900, so shapes from 7,200 down overlap none
    // of them.
    content.elements.push_back(CanvasElement(QStringLiteral("shape-%1").arg(g), ElementType::shape,
                                             QPointF((g % 10) * 1400, 7200 + (g / 10) * 200), QSizeF(160, 120), {},
                                             std::nullopt, std::nullopt, shape));
  }
  for (int i = 0; i < 1000; ++i) {
    // Numbers the 950 notes through, 19 to a group: for i = 100, a = 100 is note-5-5 and b = 703
    // is note-37-0. No note is joined to itself, as 6i + 3 is odd and 950 even. From i = 950 on,
    // the pairs of the first 50 connections come again under new ids.
    const int a = i % 950, b = (i * 7 + 3) % 950;
    content.connections.push_back(CanvasConnection{QStringLiteral("c-%1").arg(i),
                                                   QStringLiteral("note-%1-%2").arg(a / 19).arg(a % 19),
                                                   QStringLiteral("note-%1-%2").arg(b / 19).arg(b % 19), {},
                                                   std::nullopt});
  }
  return content;
}

void BM_PaintFrameAtFit1000(benchmark::State& state) {
  qvbench::targetMs(state, 16);
  ResearchBoardContent content = largeBoard();
  state::Container container;
  ResearchBoardCanvas canvas(container.ref(), content, QStringLiteral("board"), {}, {0xFF2196F3u});
  canvas.resize(1280, 800);
  canvas.state().fitToView();
  QImage target(canvas.size(), QImage::Format_ARGB32_Premultiplied);
  canvas.render(&target);  // the first frame lays the notes out
  for (auto _ : state) canvas.render(&target);
}
BENCHMARK(BM_PaintFrameAtFit1000)->Unit(benchmark::kMillisecond);

void BM_DragStep20Selected(benchmark::State& state) {
  qvbench::targetMs(state, 4);
  ResearchBoardContent content = largeBoard();
  state::Container container;
  ResearchBoardCanvas canvas(container.ref(), content, QStringLiteral("board"), {}, {0xFF2196F3u});
  ResearchBoardCanvasState& board = canvas.state();
  board.snapToGrid = true;
  // Only the first tap passes false, and the others add to it. Each note is from another group,
  // from note-0-0 to note-19-0, so the selection touches 20 groups.
  for (int i = 0; i < 20; ++i) board.tapElement(QStringLiteral("note-%1-%2").arg(i).arg(i % 19), i > 0);
  const QString dragged = QStringLiteral("note-0-0");
  board._startElementDrag(dragged);
  double step = 1;
  for (auto _ : state) {
    // The steps alternate between (1, 0.5) and (-1, -0.5), so a long run does not carry the
    // selection off across the board.
    board._updateElementPosition(dragged, QPointF(step, step / 2));
    step = -step;
  }
  board.endElementDrag();
}
// Times are shown in microseconds while the target is set in milliseconds: the limit of 4 reads as
// 4,000 here.
BENCHMARK(BM_DragStep20Selected)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }
