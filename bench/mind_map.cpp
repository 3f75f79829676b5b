// Mind maps at the sizes authors reach: the radial auto-layout of a 2,000-node tree (target under
// 50 ms), the separation after expanding a branch in a 2,000-node map (under 100 ms), one paint of a
// 2,000-node canvas (under 16 ms), and a PNG capture at twice the resolution plus the Mermaid text of
// a 500-node map (under 500 ms together).

#include "platform/state/container.h"
#include "studio/planning/mind_map/mind_map_canvas_state.h"
#include "studio/planning/mind_map/mind_map_export.h"
#include "studio/planning/mind_map/mind_map_layout.h"
#include "studio/planning/mind_map/mind_map_widget.h"

#include <QApplication>
#include <QBuffer>

#include <benchmark/benchmark.h>

#include "bench_targets.h"
#include "widgets_main.h"

namespace {

// A tree of `count` nodes, each with up to four children, placed by the auto-layout.
qv::MindMapContent tree(int count) {
  qv::MindMapContent content;
  for (int i = 0; i < count; ++i) {
    content.nodes.push_back(qv::MindMapNode{.id = QStringLiteral("n%1").arg(i), .text = QStringLiteral("Idea %1").arg(i)});
    if (i > 0) content.links.push_back({QStringLiteral("l%1").arg(i), QStringLiteral("n%1").arg((i - 1) / 4), content.nodes.back().id});
  }
  const auto positions = qv::mindMapAutoLayout(content);
  for (auto& node : content.nodes) node.position = positions.value(node.id);
  return content;
}

void BM_AutoLayout2000(benchmark::State& state) {
  qvbench::targetMs(state, 50);
  const qv::MindMapContent content = tree(2000);
  for (auto _ : state) benchmark::DoNotOptimize(qv::mindMapAutoLayout(content));
}
BENCHMARK(BM_AutoLayout2000)->Unit(benchmark::kMillisecond);

void BM_ExpandWithSeparation2000(benchmark::State& state) {
  qvbench::targetMs(state, 100);
  qv::MindMapContent content = tree(2000);
  content.nodes[1].collapsed = true;
  for (auto _ : state) {
    state.PauseTiming();
    qv::MindMapCanvasState canvas(content);
    state.ResumeTiming();
    canvas.toggleCollapse(QStringLiteral("n1"));
  }
}
BENCHMARK(BM_ExpandWithSeparation2000)->Unit(benchmark::kMillisecond);

void BM_PaintCanvas2000(benchmark::State& state) {
  qvbench::targetMs(state, 16);
  qv::state::Container container;
  qv::MindMapWidget widget(container.ref(), tree(2000), {});
  widget.resize(1280, 800);
  widget.fitToView();
  QImage target(widget.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) widget.render(&target);
}
BENCHMARK(BM_PaintCanvas2000)->Unit(benchmark::kMillisecond);

void BM_PngAndMermaid500(benchmark::State& state) {
  qvbench::targetMs(state, 500);
  const qv::MindMapContent content = tree(500);
  qv::state::Container container;
  qv::MindMapWidget widget(container.ref(), content, {});
  widget.resize(1280, 800);
  for (auto _ : state) {
    const QImage image = widget.capture(2);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    benchmark::DoNotOptimize(qv::buildMindMapMermaid(content, QStringLiteral("Saga")));
  }
}
BENCHMARK(BM_PngAndMermaid500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }
