// The manuscript editor's costs: writing and counting a long formatted scene, the recount after a
// keystroke, and a chapter of forty scenes built, painted and typed into offscreen.
// Targets: write + counts of 20,000 words < 5 ms; recount < 1 ms; 40 scenes (60,000 words) built and
// first painted < 300 ms; one scene of 5 MB of text (about 835,000 words) built and first painted
// < 300 ms; a keystroke in the last scene < 4 ms; the window thread's part of putting a
// 20,000-word scene on disk against a crash while the author types < 8 ms.

#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/container.h"
#include "studio/manuscript/document_editor.h"
#include "studio/manuscript/scene_text_keeper.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench_targets.h"
#include "widgets_main.h"
#include "sample_manuscript.h"

namespace {

using qvbench::ChapterBench;
using qvbench::formattedScene;

void BM_WriteAndCountScene(benchmark::State& state) {
  qvbench::targetMs(state, 5);
  const qv::Delta doc = formattedScene(20000);
  for (auto _ : state) {
    const QString stored = qv::writeQuillDocument(doc);
    const QString text = qv::plainText(doc);
    benchmark::DoNotOptimize(stored);
    benchmark::DoNotOptimize(qv::countWords(text));
    benchmark::DoNotOptimize(qv::countCharacters(text));
  }
}
BENCHMARK(BM_WriteAndCountScene)->Unit(benchmark::kMillisecond);

// What the editor does after a keystroke in a 20,000-word scene: the scene's words and characters again.
void BM_RecountAfterKeystroke(benchmark::State& state) {
  qvbench::targetMs(state, 1);
  qv::Delta doc = formattedScene(20000);
  int at = 5;
  for (auto _ : state) {
    state.PauseTiming();
    doc = doc.compose(qv::Delta().retain(at++).insert(QStringLiteral("x")));
    state.ResumeTiming();
    const QString text = qv::plainText(doc);
    benchmark::DoNotOptimize(qv::countWords(text));
    benchmark::DoNotOptimize(qv::countCharacters(text));
  }
}
BENCHMARK(BM_RecountAfterKeystroke)->Unit(benchmark::kMicrosecond);

// Times opening the bench's chapter until it is built and painted; closing it again is not timed.
void timeOpening(benchmark::State& state, ChapterBench& bench) {
  for (auto _ : state) {
    auto editor = bench.open();
    state.PauseTiming();
    editor.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}

void BM_ChapterBuiltAndPainted(benchmark::State& state) {
  qvbench::targetMs(state, 300);
  ChapterBench bench(40);
  timeOpening(state, bench);
}
BENCHMARK(BM_ChapterBuiltAndPainted)->Unit(benchmark::kMillisecond)->Iterations(5);

// A whole manuscript pasted into one scene: 5 MB of prose in paragraphs of about a hundred words.
void BM_FiveMegabyteScene(benchmark::State& state) {
  qvbench::targetMs(state, 300);
  constexpr int kWords = 835'000;
  ChapterBench bench(1, kWords);
  state.counters["scene_chars"] = double(qv::plainText(formattedScene(kWords)).size());
  timeOpening(state, bench);
}
BENCHMARK(BM_FiveMegabyteScene)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeystrokeInLastSceneOfChapter(benchmark::State& state) {
  qvbench::targetMs(state, 4);
  ChapterBench bench(40);
  auto editor = bench.open();
  qv::RichTextEditor* last = editor->state().controllerFor(bench.config.chapter->scenes->back().id);
  last->setFocus();
  last->setSelection({10, 10});
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(last, &press);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_KeystrokeInLastSceneOfChapter)->Unit(benchmark::kMillisecond);

// What the window's thread does for the copy of the scene being typed, which its keep timer takes
// about once a second during a burst: the scene's document stored and handed to the keeper, whose
// worker thread writes it (waited for outside the timing).
void BM_KeepTypedScene(benchmark::State& state) {
  // A long chapter's scene: 60,000 words.
  qvbench::targetMs(state, 2);
  QTemporaryDir dir;
  const qv::CacheStore cache(dir.path());
  const qv::Uuid sceneId = qv::Uuid::mint();
  const std::shared_ptr<qv::SceneTextKeeper> keeper = qv::SceneTextKeeper::of(sceneId);
  qv::Delta doc = formattedScene(60000);
  int at = 5;
  for (auto _ : state) {
    keeper->keep(cache, {qv::writeQuillDocument(doc), 60000, 1, 0});
    state.PauseTiming();
    while (qv::SceneTextKeeper::busy(sceneId)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    doc = doc.compose(qv::Delta().retain(at++).insert(QStringLiteral("x")));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KeepTypedScene)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }
