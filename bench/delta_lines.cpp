// Walking a whole draft's stored scenes into lines and runs, parsing included: the reading every prose
// writer (PDF, DOCX, EPUB) does before laying text out. Target: a 100,000-word draft in 1,200 scenes
// within 80 ms, the budget the writers share (the target_ms counter).
#include "export/delta_lines.h"
#include "platform/json/json.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

constexpr int kScenes = 1200;
constexpr int kWords = 100000;

// The stored texts of the draft's scenes: paragraphs of about forty words with an italic phrase, a
// bold word now and then and a heading opening each scene.
QStringList draft() {
  static const char* words[] = {"the", "quiet", "harbour", "light", "fell", "across", "her", "hands", "and",
                                "she", "remembered", "winter", "letters", "never", "sent", "beneath", "lanterns"};
  QStringList scenes;
  int w = 0;
  for (int s = 0; s < kScenes; ++s) {
    const int sceneWords = kWords / kScenes + (s < kWords % kScenes ? 1 : 0);
    qv::Delta delta;
    delta.insert(QStringLiteral("Scene %1").arg(s + 1));
    delta.insert(QStringLiteral("\n"), qv::Attributes().with("header", qv::Json(2)));
    for (int written = 0; written < sceneWords;) {
      const int paragraph = std::min(40, sceneWords - written);
      for (int i = 0; i < paragraph; ++i, ++written) {
        const QString word = QString::fromLatin1(words[w++ % 17]) + (i + 1 == paragraph ? QStringLiteral(".") : QStringLiteral(" "));
        if (i >= 10 && i < 14) {
          delta.insert(word, qv::Attributes().with("italic", qv::Json(true)));
        } else if (i == 25) {
          delta.insert(word, qv::Attributes().with("bold", qv::Json(true)));
        } else {
          delta.insert(word);
        }
      }
      delta.insert(QStringLiteral("\n"));
    }
    scenes << qv::writeQuillDocument(delta);
  }
  return scenes;
}

void BM_WalkDraftLines(benchmark::State& state) {
  const QStringList scenes = draft();
  std::size_t lines = 0;
  std::size_t runs = 0;
  for (auto _ : state) {
    lines = runs = 0;
    for (const QString& scene : scenes) {
      qv::DeltaLineWalker walker(scene);
      while (const auto line = walker.next()) {
        ++lines;
        runs += line->runs.size();
      }
    }
    benchmark::DoNotOptimize(runs);
  }
  std::int64_t wordCount = 0;
  for (const QString& scene : scenes) wordCount += qv::countWords(qv::plainText(qv::parseQuillDocument(scene)));
  state.counters["target_ms"] = 80;
  state.counters["scenes"] = double(scenes.size());
  state.counters["words"] = double(wordCount);
  state.counters["lines"] = double(lines);
  state.counters["runs"] = double(runs);
}
BENCHMARK(BM_WalkDraftLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
