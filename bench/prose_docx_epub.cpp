// A 100,000-word novel written as an e-book (target under 250 ms in Release) and as a Word document
// (target under 400 ms): three parts, 30 chapters of four scenes, paragraphs of 60 words with italics, a
// footnote in every scene, a drop cap and opening small capitals. With pandoc on the path, the same text
// as Markdown converted by pandoc to EPUB and to DOCX is timed beside them, and each writer must take at
// most a tenth of pandoc's time; without pandoc that comparison is left out with a message.

#include "bench/bench_targets.h"
#include "bench/sample_words.h"
#include "export/delta_convert.h"
#include "export/docx/docx_generator.h"
#include "export/epub/epub_generator.h"
#include "platform/async/fake_clock.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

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

QString pandoc() { return QStandardPaths::findExecutable(QStringLiteral("pandoc")); }

void writerRun(benchmark::State& state, QByteArray (*writer)(), double targetMs, const char* pandocPeer) {
  qsizetype bytes = 0;
  for (auto _ : state) {
    bytes = writer().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["book_kb"] = double(bytes) / 1024;
  qvbench::targetMs(state, targetMs);
  if (!pandoc().isEmpty()) qvbench::peer(state, pandocPeer, 0.1);
}

void BM_Epub(benchmark::State& state) { writerRun(state, &epub, 250, "BM_PandocEpub"); }
void BM_Docx(benchmark::State& state) { writerRun(state, &docx, 400, "BM_PandocDocx"); }

// pandoc converting the novel, written as Markdown, to the same format: the peer the writer above is
// measured against.
void pandocRun(benchmark::State& state, const char* extension) {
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
  for (auto _ : state) {
    QProcess process;
    process.start(pandoc(), {markdownPath, QStringLiteral("-o"), dir.filePath(QStringLiteral("novel.") + extension)});
    process.waitForFinished(120000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      state.SkipWithError("pandoc failed to convert the novel");
      return;
    }
  }
  qvbench::reference(state);
}

void BM_PandocEpub(benchmark::State& state) { pandocRun(state, "epub"); }
void BM_PandocDocx(benchmark::State& state) { pandocRun(state, "docx"); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("BM_Epub", BM_Epub)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Docx", BM_Docx)->Unit(benchmark::kMillisecond);
  if (pandoc().isEmpty()) {
    std::fprintf(stderr, "pandoc is not installed: the comparison with it is left out\n");
  } else {
    // pandoc as a process per conversion, wall-clock time.
    benchmark::RegisterBenchmark("BM_PandocEpub", BM_PandocEpub)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("BM_PandocDocx", BM_PandocDocx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
