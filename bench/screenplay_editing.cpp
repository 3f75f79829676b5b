// The page estimate and the script check of a 120-page script (about 2,000 elements), against a bare
// white-space split of the same text, and one keystroke as the editor handles it: the text change on
// the controller, then the estimate and the check of the new script.
#include "bench/sample_script.h"
#include "export/screenplay/screenplay_paginator.h"
#include "export/screenplay/script_validation.h"
#include "platform/async/fake_clock.h"
#include "studio/screenplay/script_editor_controller.h"

#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include "bench_targets.h"

namespace {

using qv::bench::script;

void BM_Paginate(benchmark::State& state) {
  qvbench::targetMs(state, 16);
  const qv::ScriptDocument document = script();
  std::size_t pages = 0;
  for (auto _ : state) {
    pages = qv::ScreenplayPaginator::paginate(document).size();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = double(pages);
  state.counters["elements"] = double(document.blocks().size());
}
BENCHMARK(BM_Paginate)->Unit(benchmark::kMillisecond);

void BM_ValidateScriptDocument(benchmark::State& state) {
  qvbench::targetMs(state, 16);
  const qv::ScriptDocument document = script();
  for (auto _ : state) benchmark::DoNotOptimize(qv::validateScriptDocument(document).size());
}
BENCHMARK(BM_ValidateScriptDocument)->Unit(benchmark::kMillisecond);

// The floor: splitting every element's text at white space, nothing else.
void BM_BareWhitespaceSplit(benchmark::State& state) {
  qvbench::reference(state);
  const qv::ScriptDocument document = script();
  static const QRegularExpression space(QStringLiteral("\\s+"));
  for (auto _ : state) {
    std::size_t words = 0;
    for (const qv::ScriptBlock& block : document.blocks()) words += block.text().split(space, Qt::SkipEmptyParts).size();
    benchmark::DoNotOptimize(words);
  }
}
BENCHMARK(BM_BareWhitespaceSplit)->Unit(benchmark::kMillisecond);

void BM_Keystroke(benchmark::State& state) {
  qvbench::targetMs(state, 16);
  qv::FakeClock clock;
  qv::ScriptEditorController controller(script(), clock);
  const QString id = controller.document().blocks()[1000].id();
  const QString typed = controller.document().blocks()[1000].text();
  const QString retyped = typed + u'x';
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    controller.replaceText(id, flip ? retyped : typed);
    benchmark::DoNotOptimize(qv::ScreenplayPaginator::paginate(controller.document()).size());
    benchmark::DoNotOptimize(qv::validateScriptDocument(controller.document()).size());
  }
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
