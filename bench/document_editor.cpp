// The manuscript editor's costs: writing and counting a long formatted scene, the recount after a
// keystroke, and a chapter of forty scenes built, painted and typed into offscreen.
// Targets: write + counts of 20,000 words < 5 ms; recount < 1 ms; 40 scenes (60,000 words) built and
// first painted < 300 ms; a keystroke in the last scene < 4 ms.

#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/container.h"
#include "studio/manuscript/document_editor.h"
#include "studio/providers/clock_provider.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

const char* const kWords[] = {"the", "river", "lantern", "quietly", "morning", "over", "stone", "a", "harbour", "wind"};

// Paragraphs of about a hundred words, some runs bold or italic, every fifth line a heading.
qv::Delta formattedScene(int words) {
  qv::Delta doc;
  const qv::Attributes bold(qv::Json{{"bold", true}});
  const qv::Attributes italic(qv::Json{{"italic", true}});
  const qv::Attributes heading(qv::Json{{"header", 2}});
  int line = 0;
  for (int w = 0; w < words;) {
    QString plain;
    for (int k = 0; k < 100 && w < words; ++k, ++w) {
      if (k == 10) {
        doc.insert(plain);
        plain.clear();
        doc.insert(QStringLiteral("marked words "), bold);
      } else if (k == 40) {
        doc.insert(plain);
        plain.clear();
        doc.insert(QStringLiteral("leaning words "), italic);
      }
      plain += QLatin1String(kWords[(w * 7) % 10]) + QLatin1Char(' ');
    }
    doc.insert(plain);
    doc.insert(QStringLiteral("\n"), ++line % 5 == 0 ? heading : qv::Attributes());
  }
  return doc;
}

void BM_WriteAndCountScene(benchmark::State& state) {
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

QCoro::Task<std::optional<QString>> storedScene(QString text) { co_return text; }

struct ChapterBench {
  qv::FakeClock clock;
  qv::MemoryPreferences prefs;
  std::unique_ptr<qv::state::Container> container;
  qv::DocumentEditorConfig config;

  explicit ChapterBench(int scenes) {
    qv::Chapter chapter{};
    chapter.title = QStringLiteral("Long chapter");
    chapter.chapterNumber = 3;
    chapter.scenes = std::vector<qv::Scene>{};
    std::vector<qv::state::Override> overrides{qv::clockProvider.overrideWithValue(&clock),
                                              qv::preferencesProvider.overrideWithValue(&prefs)};
    for (int i = 0; i < scenes; ++i) {
      qv::Scene scene{};
      scene.title = QStringLiteral("Scene %1").arg(i + 1);
      scene.chapterId = chapter.id;
      chapter.scenes->push_back(scene);
      const QString text = qv::writeQuillDocument(formattedScene(1500));
      overrides.push_back(
          qv::sceneContentProvider(scene.id).overrideWith([text](qv::state::Ref&) { return storedScene(text); }));
    }
    container = std::make_unique<qv::state::Container>(std::move(overrides));
    config.chapter = chapter;
  }

  // Built, every scene installed, shown and painted once.
  std::unique_ptr<qv::DocumentEditor> open() {
    auto editor = std::make_unique<qv::DocumentEditor>(container->ref(), config);
    editor->resize(1200, 900);
    editor->show();
    const auto& scenes = *config.chapter->scenes;
    while (!editor->state().isLoaded(scenes.back().id) || !editor->state().isLoaded(scenes.front().id))
      QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(editor->grab());
    return editor;
  }
};

void BM_ChapterBuiltAndPainted(benchmark::State& state) {
  ChapterBench bench(40);
  for (auto _ : state) {
    auto editor = bench.open();
    state.PauseTiming();
    editor.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ChapterBuiltAndPainted)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_KeystrokeInLastSceneOfChapter(benchmark::State& state) {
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

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
