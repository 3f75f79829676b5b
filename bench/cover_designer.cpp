// The Cover Designer's edit model under a drag: 60 layers, 1,000 moves of one layer without an undo
// step each, then the one step that ends the gesture. Each move must stay under 50 µs and within three
// times a bare copy of the layer list (the least a move that keeps the old composition can cost).

#include "bench/bench_targets.h"
#include "export/cover/cover_composition.h"
#include "studio/cover_designer/cover_composer_controller.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSteps = 1000;

QString idOf(int n) { return QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 16, QLatin1Char('0')); }

qv::CoverComposition sixtyLayers() {
  qv::CoverComposition c;
  const qv::CoverSurface surfaces[] = {qv::CoverSurface::front, qv::CoverSurface::back};
  int orders[2] = {0, 0};
  for (int i = 0; i < 60; ++i) {
    const int s = i % 2;
    if (i % 3 == 0) {
      qv::CoverImageElement image;
      static_cast<qv::CoverElementBase&>(image) = {idOf(i), surfaces[s], orders[s]++, 0.1, 0.1, 0.3, 0.2, 0, 1, false};
      image.assetId = idOf(1000 + i);
      image.altTextOverride = QStringLiteral("Harbour lights, plate %1").arg(i);
      c.elements.push_back(image);
    } else {
      qv::CoverTextElement text;
      static_cast<qv::CoverElementBase&>(text) = {idOf(i), surfaces[s], orders[s]++, 0.1, 0.2, 0.8, 0.1, 0, 1, false};
      text.text = QStringLiteral("The Lantern Keeper, line %1").arg(i);
      text.color = QStringLiteral("#1A2B3C");
      c.elements.push_back(text);
    }
  }
  return c;
}

void BM_BareCopiesOfTheLayerList(benchmark::State& state) {
  const qv::CoverComposition composition = sixtyLayers();
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i) {
      std::vector<qv::CoverElement> copy = composition.elements;
      benchmark::DoNotOptimize(copy);
    }
  }
  qvbench::reference(state);
}
BENCHMARK(BM_BareCopiesOfTheLayerList)->Unit(benchmark::kMillisecond);

void BM_DragOneLayerThousandStepsThenCommit(benchmark::State& state) {
  const qv::CoverComposition composition = sixtyLayers();
  int next = 0;
  qv::CoverComposerController controller(composition, false, [&next] { return idOf(5000 + next++); });
  qv::CoverTextElement dragged = std::get<qv::CoverTextElement>(composition.elements[31]);
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i) {
      dragged.x = 0.1 + 0.0001 * i;
      controller.updateElement(dragged, /*checkpoint=*/false);
    }
    controller.commitGesture();
  }
  // 50 µs a step.
  qvbench::targetMs(state, kSteps * 0.05);
  qvbench::peer(state, "BM_BareCopiesOfTheLayerList", 3);
}
BENCHMARK(BM_DragOneLayerThousandStepsThenCommit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
