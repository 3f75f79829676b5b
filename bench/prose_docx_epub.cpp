// A 100,000-word novel written as an e-book (target under 250 ms in Release) and as a Word document
// (target under 400 ms), each reported with the counter target_ms: three parts, 30 chapters of four
// scenes, paragraphs of 60 words with italics, a footnote in every scene, a drop cap and opening small
// capitals. With pandoc on the path, the same text as Markdown converted by pandoc to EPUB and to DOCX
// is timed too (the writers should be at least ten times faster); without it those runs are skipped
// with a message.

#include "bench/sample_words.h"
#include "export/delta_convert.h"
#include "export/docx/docx_generator.h"
#include "export/epub/epub_generator.h"
#include "platform/async/fake_clock.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using qv::bench::seaWords;

// A scene of about `wordCount` words: paragraphs of 60 words, each with an italic word, and one footnote.
QString sceneDelta(int wordCount, int seed) {
  QString ops = QStringLiteral("[{\"insert\":\"Mara\"},{\"insert\":\" saw it\",\"attributes\":{\"footnote\":"
                               "\"A note on the crossing %1.\"}}")
                    .arg(seed);
  for (int written = 2; written < wordCount; written += 60) {
    ops += QStringLiteral(",{\"insert\":\" %1 \"},{\"insert\":\"slowly\",\"attributes\":{\"italic\":true}},"
                          "{\"insert\":\" %2\\n\"}")
               .arg(seaWords(30, seed + written), seaWords(std::min(60, wordCount - written) - 31, seed + written + 3));
  }
  return ops + QLatin1Char(']');
}

struct Novel {
  qv::Book book{};
  std::vector<qv::Chapter> chapters;
  std::vector<qv::BookPart> parts;
  qv::FormatSpec format{.dropCapEnabled = true, .firstLineSmallCapsWords = 3};
  std::unordered_map<qv::Uuid, std::optional<QString>> texts;
  QByteArray cover;
};

const Novel& novel() {
  static const Novel n = [] {
    Novel out;
    out.book.title = QStringLiteral("The Salt Road");
    constexpr int chapterCount = 30;
    constexpr int scenesPerChapter = 4;
    constexpr int wordsPerScene = 100000 / (chapterCount * scenesPerChapter) + 1;
    for (int p = 0; p < 3; ++p) {
      qv::BookPart part{};
      part.title = QStringLiteral("Tide %1").arg(p + 1);
      part.sortOrder = p;
      out.parts.push_back(part);
    }
    for (int c = 0; c < chapterCount; ++c) {
      qv::Chapter chapter{};
      chapter.title = QStringLiteral("Crossing %1").arg(c + 1);
      chapter.sortOrder = c;
      chapter.partId = out.parts[std::size_t(c / 10)].id;
      std::vector<qv::Scene> scenes;
      for (int s = 0; s < scenesPerChapter; ++s) {
        qv::Scene scene{};
        scene.sortOrder = s;
        out.texts[scene.id] = sceneDelta(wordsPerScene, c * 10 + s);
        scenes.push_back(scene);
      }
      chapter.scenes = std::move(scenes);
      out.chapters.push_back(std::move(chapter));
    }
    QImage image(600, 900, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QBuffer buffer(&out.cover);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
  }();
  return n;
}

QByteArray epub() {
  const Novel& n = novel();
  const qv::FakeClock clock;
  return qv::EpubGenerator::generate(QStringLiteral("Mara Vell"), n.book, n.chapters, n.cover, n.format, {}, n.parts,
                                     std::nullopt, n.texts, clock);
}

QByteArray docx() {
  const Novel& n = novel();
  return qv::DocxGenerator::generate(QStringLiteral("Mara Vell"), n.book, n.chapters, n.format, {}, n.parts,
                                     std::nullopt, n.texts);
}

void BM_Epub(benchmark::State& state) {
  qsizetype bytes = 0;
  for (auto _ : state) {
    bytes = epub().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["book_kb"] = double(bytes) / 1024;
  state.counters["target_ms"] = 250;
}
BENCHMARK(BM_Epub)->Unit(benchmark::kMillisecond);

void BM_Docx(benchmark::State& state) {
  qsizetype bytes = 0;
  for (auto _ : state) {
    bytes = docx().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["book_kb"] = double(bytes) / 1024;
  state.counters["target_ms"] = 400;
}
BENCHMARK(BM_Docx)->Unit(benchmark::kMillisecond);

// pandoc converting the novel as Markdown; `slower_x` is pandoc's time over the writer's own, to be at
// least `target_x`.
void pandocRun(benchmark::State& state, const char* extension, QByteArray (*writer)()) {
  const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
  if (pandoc.isEmpty()) {
    state.SkipWithError("pandoc is not installed; the comparison is skipped");
    return;
  }
  QTemporaryDir dir;
  const QString markdownPath = dir.filePath(QStringLiteral("novel.md"));
  {
    const Novel& n = novel();
    QString markdown = QStringLiteral("# ") + n.book.title + QStringLiteral("\n\n");
    for (const qv::Chapter& chapter : n.chapters) {
      markdown += QStringLiteral("# ") + chapter.title + QStringLiteral("\n\n");
      for (const qv::Scene& scene : *chapter.scenes) markdown += qv::DeltaConvert::toMarkdown(n.texts.at(scene.id)) + u'\n';
    }
    QFile file(markdownPath);
    file.open(QIODevice::WriteOnly);
    file.write(markdown.toUtf8());
  }
  QElapsedTimer own;
  own.start();
  benchmark::DoNotOptimize(writer().size());
  const double ownMs = double(own.nsecsElapsed()) / 1e6;
  double pandocMs = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(pandoc, {markdownPath, QStringLiteral("-o"), dir.filePath(QStringLiteral("novel.") + extension)});
    process.waitForFinished(120000);
    pandocMs = double(timer.nsecsElapsed()) / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      state.SkipWithError("pandoc failed to convert the novel");
      return;
    }
  }
  state.counters["own_ms"] = ownMs;
  state.counters["slower_x"] = pandocMs / ownMs;
  state.counters["target_x"] = 10;
}

void BM_PandocEpub(benchmark::State& state) { pandocRun(state, "epub", &epub); }
BENCHMARK(BM_PandocEpub)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PandocDocx(benchmark::State& state) { pandocRun(state, "docx", &docx); }
BENCHMARK(BM_PandocDocx)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
