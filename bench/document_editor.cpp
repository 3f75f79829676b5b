// The manuscript editor's costs: writing and counting a long formatted scene, the recount after a
// keystroke, and a chapter of forty scenes built, painted and typed into offscreen.
// Targets: write + counts of 20,000 words < 5 ms; recount < 1 ms; 40 scenes (60,000 words) built and
// first painted < 300 ms; one scene of 5 MB of text (about 835,000 words) built and first painted
// < 300 ms; a keystroke in the last scene < 4 ms; the window thread's part of putting a
// 20,000-word scene on disk against a crash while the author types < 8 ms; in the same 5 MB scene, the
// longest the window's thread is held at a time by the world-node mention scan and by the spelling
// check after their pauses, and by drawing its spelling underlines as the page scrolls < 50 ms.

#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/container.h"
#include "source_dir.h"
#include "studio/manuscript/document_editor.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/manuscript/manuscript_editor_features.h"
#include "studio/manuscript/world_node_mention_scanner.h"
#include "studio/providers/app_context_author.h"
#include "studio/services/dictionary_spell_checker.h"
#include "studio/services/spell_check_service.h"
#include "studio/spell_check/quill_spell_checker.h"
#include "studio/world_building/world_node_sources.h"
#include "studio/manuscript/scene_text_keeper.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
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

// Runs the event loop one pass at a time until `done`, after `start` (timed as a pass of its own): the
// longest of those passes in milliseconds, or -1 when `done` never came. `total`: the milliseconds from
// `start` to `done`.
double longestStretch(const std::function<void()>& start, const std::function<bool()>& done, double* total = nullptr) {
  QElapsedTimer overall;
  overall.start();
  QElapsedTimer pass;
  pass.start();
  start();
  double longest = double(pass.nsecsElapsed()) / 1e6;
  while (!done()) {
    if (overall.elapsed() > 900'000) return -1;
    pass.restart();
    QCoreApplication::processEvents();
    longest = std::max(longest, double(pass.nsecsElapsed()) / 1e6);
  }
  if (total) *total = double(overall.nsecsElapsed()) / 1e6;
  return longest;
}

constexpr int kFiveMegabytes = 835'000;

// A project of fifty world nodes, one of them named in every paragraph of the bench's prose.
class BenchWorld : public qv::WorldNodeSources {
 public:
  BenchWorld() {
    for (int i = 0; i < 50; ++i) {
      qv::WorldNode node{};
      node.projectId = project;
      node.type = qv::WorldNodeType::character;
      node.sortOrder = i;
      node.name = i == 0 ? QStringLiteral("Marked Lark") : QStringLiteral("Keeper%1 Vantor%2").arg(i).arg(i * 3);
      list.push_back(node);
    }
  }
  std::optional<std::vector<qv::WorldNode>> nodes(const qv::Uuid&) const override { return list; }
  std::optional<std::vector<qv::WorldNodeTemplate>> templates(const qv::Uuid&) const override {
    return std::vector<qv::WorldNodeTemplate>{};
  }
  qv::WorldNodeLinksVisibility visibility() const override { return qv::WorldNodeLinksVisibility::always; }

  qv::Uuid project = qv::Uuid::mint();
  std::vector<qv::WorldNode> list;
};

// The pause after the last change ends and the scene's mentions are found and marked (about 8,000).
void BM_FiveMegabyteSceneMentionScan(benchmark::State& state) {
  qvbench::targetBelow(state, "longest_stretch_ms", 50);
  auto world = std::make_shared<BenchWorld>();
  qv::AuthorProfile author{};
  author.currentProjectId = world->project;
  std::vector<qv::state::Override> extra{
      qv::worldNodeSourcesProvider.overrideWith([world](qv::state::Ref&) { return std::shared_ptr<qv::WorldNodeSources>(world); }),
      qv::appContextAuthorReaderProvider.overrideWithValue(std::function<std::optional<qv::AuthorProfile>()>([author] { return author; })),
      qv::manuscriptEditorSeamsOverride()};
  ChapterBench bench(1, kFiveMegabytes, std::move(extra));
  const qv::Uuid sceneId = bench.config.chapter->scenes->front().id;
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto editor = bench.open();
    qv::WorldNodeMentionScanner& scanner = qv::WorldNodeMentionScanner::of(editor->state());
    qv::RichTextEditor* controller = editor->state().controllerFor(sceneId);
    // The pause starts once the loaded scene is on screen; with laid_out:1 it ends after the layout
    // is done, with laid_out:0 while it goes on (the pass waits for it, its steps counted here).
    while (!scanner.hasPendingScan(sceneId) || (state.range(0) != 0 && !controller->isLaidOut()))
      QCoreApplication::processEvents();
    state.ResumeTiming();
    double total = 0;
    const double stretch = longestStretch([&] { bench.clock.advance(std::chrono::seconds(1)); }, [&] {
      return !scanner.hasPendingScan(sceneId) && !scanner.isScanning(sceneId);
    }, &total);
    state.counters["total_ms"] = total;
    state.PauseTiming();
    if (stretch < 0 || !qv::writeQuillDocument(controller->delta()).contains(QStringLiteral("worldNode"))) {
      state.SkipWithError("the scan did not mark the scene");
      return;
    }
    longest = std::max(longest, stretch);
    editor.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["longest_stretch_ms"] = longest;
}
BENCHMARK(BM_FiveMegabyteSceneMentionScan)->ArgName("laid_out")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// The pause after the last change ends and the scene's spelling is checked on the installed word list
// and underlined (underlines:1), or only checked, as with underlines switched off (underlines:0).
void BM_FiveMegabyteSceneSpellCheck(benchmark::State& state) {
  qvbench::targetBelow(state, "longest_stretch_ms", 50);
  const QString list = QStringLiteral(QV_SOURCE_DIR "/assets/dictionaries/en_words.txt");
  if (!QFile::exists(list)) {
    state.SkipWithError("the word list is missing: run scripts/install-dictionaries");
    return;
  }
  auto dictionary = std::make_shared<qv::DictionarySpellChecker>(list, nullptr);
  {
    auto loading = dictionary->_ensureLoaded();
    QElapsedTimer waited;
    waited.start();
    while (!dictionary->isLoaded() && waited.elapsed() < 30'000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  auto service = std::make_shared<qv::SpellCheckService>(dictionary, nullptr);
  ChapterBench bench(1, kFiveMegabytes);
  const qv::Uuid sceneId = bench.config.chapter->scenes->front().id;
  auto editor = bench.open();
  qv::RichTextEditor* controller = editor->state().controllerFor(sceneId);
  // The layout's own steps are not the check's.
  while (!controller->isLaidOut()) QCoreApplication::processEvents();
  double longest = 0;
  double longestTotal = 0;
  for (auto _ : state) {
    std::unique_ptr<qv::QuillSpellChecker> checker;
    bool checked = false;
    double total = 0;
    const double stretch = longestStretch(
        [&] {
          checker = std::make_unique<qv::QuillSpellChecker>(*controller, service, bench.clock);
          checker->setUnderlinesEnabled(state.range(0) != 0);
          QObject::connect(checker.get(), &qv::SceneSpellChecker::changed, [&] { checked = true; });
          bench.clock.advance(qv::QuillSpellChecker::kDebounce);
        },
        [&] { return checked && !checker->isPending(); }, &total);
    longestTotal = std::max(longestTotal, total);
    state.PauseTiming();
    if (stretch < 0) {
      state.SkipWithError("the check did not finish");
      return;
    }
    longest = std::max(longest, stretch);
    state.counters["issues"] = double(checker->issues().size());
    checker.reset();
    controller->setSpellingRanges({});  // the next check draws them anew
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["longest_stretch_ms"] = longest;
  state.counters["total_ms"] = longestTotal;
}
BENCHMARK(BM_FiveMegabyteSceneSpellCheck)->ArgName("underlines")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same scene with every tenth word underlined as misspelt (about 83,500 underlines), then the page
// scrolled down it in ten jumps, each painted: the longest the window's thread is held by one of
// those and their total.
void BM_FiveMegabyteSceneUnderlines(benchmark::State& state) {
  qvbench::targetBelow(state, "longest_stretch_ms", 50);
  ChapterBench bench(1, kFiveMegabytes);
  const qv::Uuid sceneId = bench.config.chapter->scenes->front().id;
  auto editor = bench.open();
  qv::RichTextEditor* controller = editor->state().controllerFor(sceneId);
  while (!controller->isLaidOut()) QCoreApplication::processEvents();
  const QString text = qv::plainText(controller->delta());
  std::vector<qv::TextRange> ranges;
  int words = 0;
  for (qsizetype i = 0; i < text.size();) {
    while (i < text.size() && !text[i].isLetter()) ++i;
    const qsizetype start = i;
    while (i < text.size() && text[i].isLetter()) ++i;
    if (i > start && ++words % 10 == 0) ranges.push_back({int(start), int(i - start)});
  }
  QScrollBar* page = editor->findChild<QScrollArea*>()->verticalScrollBar();
  const auto timed = [](const std::function<void()>& work) {
    QElapsedTimer held;
    held.start();
    work();
    return double(held.nsecsElapsed()) / 1e6;
  };
  double longest = 0;
  double longestTotal = 0;
  for (auto _ : state) {
    page->setValue(0);
    controller->setSpellingRanges({});
    QCoreApplication::processEvents();
    QElapsedTimer overall;
    overall.start();
    double stretch = timed([&] {
      controller->setSpellingRanges(ranges);
      QCoreApplication::processEvents();
      benchmark::DoNotOptimize(editor->grab());
    });
    for (int jump = 1; jump <= 10; ++jump) {
      stretch = std::max(stretch, timed([&] {
        page->setValue(page->maximum() * jump / 10);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(editor->grab());
      }));
    }
    longestTotal = std::max(longestTotal, double(overall.nsecsElapsed()) / 1e6);
    longest = std::max(longest, stretch);
  }
  state.counters["underlines"] = double(ranges.size());
  state.counters["drawn_marks"] = double(controller->extraSelections().size());
  state.counters["longest_stretch_ms"] = longest;
  state.counters["total_ms"] = longestTotal;
}
BENCHMARK(BM_FiveMegabyteSceneUnderlines)->Unit(benchmark::kMillisecond)->Iterations(2);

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
