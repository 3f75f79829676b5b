// Research boards: writing and reading a board of 1,000 elements and 1,000 connections (target under
// 20 ms for both), the group frames of 1,000 elements in 50 nested groups (under 1 ms) and the
// guides of one box against 1,000 (under 0.5 ms), both run on every drag step, and the connection
// curves of 1,000 connections with the painter's id index against looking each end up in the list
// (the index should be at least ten times faster).

#include "studio/planning/research_board/board_geometry.h"
#include "studio/planning/research_board/board_painters.h"
#include "studio/planning/research_board/research_board_models.h"

#include <benchmark/benchmark.h>

#include "bench_targets.h"

#include <algorithm>

namespace {

using namespace qv;

// 50 groups, each inside the one before, holding 950 notes between them, and 1,000 connections.
ResearchBoardContent largeBoard() {
  ResearchBoardContent content;
  for (int g = 0; g < 50; ++g) {
    content.elements.push_back(CanvasElement(QStringLiteral("group-%1").arg(g), ElementType::group, QPointF(0, 0),
                                             QSizeF(200, 150), QStringLiteral("Group %1").arg(g),
                                             g ? std::optional<QString>(QStringLiteral("group-%1").arg(g - 1))
                                               : std::nullopt,
                                             0xFF6F8A7Au));
  }
  for (int i = 0; i < 950; ++i) {
    ElementProperties properties;
    properties.setString(QStringLiteral("link_url"), QStringLiteral("https://example.org/%1").arg(i));
    content.elements.push_back(CanvasElement(QStringLiteral("note-%1").arg(i), ElementType::text,
                                             QPointF((i % 40) * 274.5, (i / 40) * 124.25), QSizeF(250, 100),
                                             QStringLiteral("Note %1 with some **text**").arg(i),
                                             QStringLiteral("group-%1").arg(i % 50), std::nullopt, properties));
  }
  for (int i = 0; i < 1000; ++i) {
    content.connections.push_back(CanvasConnection{QStringLiteral("c-%1").arg(i),
                                                   QStringLiteral("note-%1").arg(i % 950),
                                                   QStringLiteral("note-%1").arg((i * 7 + 3) % 950), {}, std::nullopt});
  }
  return content;
}

void BM_SerializeAndDeserialize(benchmark::State& state) {
  qvbench::targetMs(state, 20);
  const ResearchBoardContent content = largeBoard();
  for (auto _ : state) {
    const QString text = content.serialize();
    benchmark::DoNotOptimize(ResearchBoardContent::deserialize(text));
  }
}
BENCHMARK(BM_SerializeAndDeserialize)->Unit(benchmark::kMillisecond);

void BM_GroupBounds(benchmark::State& state) {
  qvbench::targetMs(state, 1);
  const ResearchBoardContent content = largeBoard();
  for (auto _ : state) benchmark::DoNotOptimize(computeGroupBounds(content.elements));
}
BENCHMARK(BM_GroupBounds)->Unit(benchmark::kMicrosecond);

void BM_AlignmentGuides(benchmark::State& state) {
  qvbench::targetMs(state, 0.5);
  const ResearchBoardContent content = largeBoard();
  std::vector<QRectF> others;
  for (const auto& e : content.elements) others.push_back(e.rect());
  for (auto _ : state) benchmark::DoNotOptimize(computeAlignmentGuides(QRectF(1000, 500, 250, 100), others));
}
BENCHMARK(BM_AlignmentGuides)->Unit(benchmark::kMicrosecond);

void BM_ConnectionCurvesIndexed(benchmark::State& state) {
  qvbench::peer(state, "BM_ConnectionCurvesLinear", 0.1);
  const ResearchBoardContent content = largeBoard();
  for (auto _ : state) {
    const ConnectionPainter painter(content.elements, content.connections, std::nullopt, std::nullopt, Qt::white);
    benchmark::DoNotOptimize(painter.connectionsPath());
  }
}
BENCHMARK(BM_ConnectionCurvesIndexed)->Unit(benchmark::kMicrosecond);

// The same curves with each end found by walking the element list.
void BM_ConnectionCurvesLinear(benchmark::State& state) {
  qvbench::reference(state);
  const ResearchBoardContent content = largeBoard();
  const auto find = [&](const QString& id) -> const CanvasElement* {
    const auto it = std::find_if(content.elements.begin(), content.elements.end(),
                                 [&](const CanvasElement& e) { return e.id == id; });
    return it == content.elements.end() ? nullptr : &*it;
  };
  for (auto _ : state) {
    QPainterPath path;
    for (const auto& c : content.connections) {
      const CanvasElement* from = find(c.fromId);
      const CanvasElement* to = find(c.toId);
      if (from && to) path.addPath(ConnectionPainter::bezierPath(from->center(), to->center()));
    }
    benchmark::DoNotOptimize(path);
  }
}
BENCHMARK(BM_ConnectionCurvesLinear)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
