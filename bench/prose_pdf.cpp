// One paragraph of a single unbroken run (no space to break at) of 200,000 and 400,000 characters: the
// time must grow linearly with its length (the larger within 2.5 times the smaller).
//
// A 100,000-word novel written as a print PDF (target under 3 s in Release, the layout on one worker
// thread), reported in pages per second: 40 chapters of three scenes with a heading, italics and a
// footnote in each scene, ornament breaks, drop caps, 6 × 9 pages with mirrored margins, running
// headers and outer page numbers. With LibreOffice (soffice) on the path, LibreOffice converting the
// same book written as a Word document to PDF is timed too and must be at least five times slower;
// without it that comparison is left out with a message.

#include "bench/bench_targets.h"
#include "bench/sample_words.h"
#include "bench/widgets_main.h"
#include "export/docx/docx_generator.h"
#include "export/format/folder_font_loader.h"
#include "export/pdf/pdf_generator.h"
#include "source_dir.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>

namespace {

using qv::bench::seaWords;

QString sceneDelta(int wordCount, int seed) {
  QString ops = QStringLiteral("[{\"insert\":\"Landfall %1\"},{\"insert\":\"\\n\",\"attributes\":{\"header\":2}},"
                               "{\"insert\":\"Mara\"},{\"insert\":\" saw it\",\"attributes\":{\"footnote\":"
                               "\"A note on the crossing %1.\"}}")
                    .arg(seed);
  for (int written = 2; written < wordCount; written += 60) {
    ops += QStringLiteral(",{\"insert\":\" %1 \"},{\"insert\":\"slowly\",\"attributes\":{\"italic\":true}},"
                          "{\"insert\":\" %2 offshore fishing flotilla\\n\"}")
               .arg(seaWords(28, seed + written), seaWords(std::min(60, wordCount - written) - 33, seed + written + 3));
  }
  return ops + QLatin1Char(']');
}

struct Novel {
  qv::Book book{};
  std::vector<qv::Chapter> chapters;
  qv::FormatSpec format{.dropCapEnabled = true, .sceneBreakStyle = qv::SceneBreakStyle::ornament,
                        .sceneBreakOrnamentKey = QStringLiteral("fleuron"), .trimSize = qv::TrimSize::s6x9,
                        .marginTopPt = 54, .marginBottomPt = 54, .marginInsidePt = 63, .marginOutsidePt = 45,
                        .mirrorMargins = true, .runningHeaderEnabled = true,
                        .pageNumberPosition = qv::PageNumberPosition::footerOuter};
  std::unordered_map<qv::Uuid, std::optional<QString>> texts;
};

const Novel& novel() {
  static const Novel n = [] {
    Novel out;
    out.book.title = QStringLiteral("The Salt Road");
    constexpr int chapterCount = 40;
    constexpr int scenesPerChapter = 3;
    constexpr int wordsPerScene = 100000 / (chapterCount * scenesPerChapter) + 1;
    for (int c = 0; c < chapterCount; ++c) {
      qv::Chapter chapter{};
      chapter.title = QStringLiteral("Crossing %1").arg(c + 1);
      chapter.sortOrder = c;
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
    return out;
  }();
  return n;
}

struct Outcome {
  std::optional<qv::ProsePdfResult> result;
  QString error;
};

QCoro::Task<> settle(QCoro::Task<qv::ProsePdfResult> task, std::shared_ptr<Outcome> outcome, QPointer<QEventLoop> loop) {
  try {
    outcome->result = co_await std::move(task);
  } catch (const std::exception& e) {
    outcome->error = QString::fromUtf8(e.what());
  }
  if (loop) loop->quit();
}

Outcome writePdf() {
  const Novel& n = novel();
  auto fonts = std::make_shared<qv::FolderFontLoader>(QStringLiteral(QV_SOURCE_DIR "/assets/fonts"));
  auto outcome = std::make_shared<Outcome>();
  QEventLoop loop;
  auto running = settle(qv::PdfGenerator::generateResult(fonts, QStringLiteral("Mara Vell"), n.book, n.chapters,
                                                         n.format, {}, false, {}, std::nullopt, n.texts),
                        outcome, &loop);
  if (!outcome->result && outcome->error.isEmpty()) loop.exec();
  return *outcome;
}

Outcome writeOneRun(int characters) {
  qv::Book book{};
  book.title = QStringLiteral("One Long Breath");
  qv::Chapter chapter{};
  chapter.title = QStringLiteral("Breath");
  qv::Scene scene{};
  chapter.scenes = std::vector<qv::Scene>{scene};
  QString run;
  run.reserve(characters);
  const QString letters = QStringLiteral("thesaltroadrunsalongthecoast");
  while (run.size() < characters) run += letters;
  run.truncate(characters);
  std::unordered_map<qv::Uuid, std::optional<QString>> texts;
  texts[scene.id] = QStringLiteral("[{\"insert\":\"%1\\n\"}]").arg(run);
  auto fonts = std::make_shared<qv::FolderFontLoader>(QStringLiteral(QV_SOURCE_DIR "/assets/fonts"));
  auto outcome = std::make_shared<Outcome>();
  QEventLoop loop;
  auto running = settle(qv::PdfGenerator::generateResult(fonts, std::nullopt, book, {chapter}, qv::FormatSpec{}, {},
                                                         false, {}, std::nullopt, texts),
                        outcome, &loop);
  if (!outcome->result && outcome->error.isEmpty()) loop.exec();
  return *outcome;
}

void BM_ProsePdfOneUnbrokenRun(benchmark::State& state) {
  for (auto _ : state) {
    const Outcome outcome = writeOneRun(int(state.range(0)));
    if (!outcome.result) {
      const std::string message = ("the export failed: " + outcome.error).toStdString();
      state.SkipWithError(message.c_str());
      return;
    }
  }
  qvbench::linearGrowth(state, "BM_ProsePdfOneUnbrokenRun", 200000);
}

QString soffice() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

void BM_ProsePdf(benchmark::State& state) {
  int pages = 0;
  for (auto _ : state) {
    const Outcome outcome = writePdf();
    if (!outcome.result) {
      const std::string message = ("the export failed: " + outcome.error).toStdString();
      state.SkipWithError(message.c_str());
      return;
    }
    pages = outcome.result->automaticPageCount;
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
  qvbench::targetMs(state, 3000);
  if (!soffice().isEmpty()) qvbench::peer(state, "BM_LibreOfficeDocxToPdf", 0.2);
}

// LibreOffice turning the same novel, written as a Word document, into a PDF: the writer above must take
// at most a fifth of this time.
void BM_LibreOfficeDocxToPdf(benchmark::State& state) {
  const Novel& n = novel();
  QTemporaryDir dir;
  const QString docxPath = dir.filePath(QStringLiteral("novel.docx"));
  {
    QFile file(docxPath);
    file.open(QIODevice::WriteOnly);
    file.write(qv::DocxGenerator::generate(QStringLiteral("Mara Vell"), n.book, n.chapters, n.format, {}, {},
                                           std::nullopt, n.texts));
  }
  // A profile of its own, so a LibreOffice already open elsewhere neither serves nor blocks the run.
  const QString profile = QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile"));
  for (auto _ : state) {
    QProcess process;
    process.start(soffice(), {profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                              QStringLiteral("--outdir"), dir.path(), docxPath});
    process.waitForFinished(600000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        !QFile::exists(dir.filePath(QStringLiteral("novel.pdf")))) {
      state.SkipWithError("LibreOffice failed to convert the novel");
      return;
    }
  }
  qvbench::reference(state);
}

}  // namespace

int main(int argc, char** argv) {
  // The layout runs on one worker thread, as in the studio; nothing else may run in parallel.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  benchmark::RegisterBenchmark("BM_ProsePdf", BM_ProsePdf)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_ProsePdfOneUnbrokenRun", BM_ProsePdfOneUnbrokenRun)
      ->Arg(200000)
      ->Arg(400000)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  if (soffice().isEmpty()) {
    std::fprintf(stderr, "soffice (LibreOffice) is not installed: the comparison with it is left out\n");
  } else {
    benchmark::RegisterBenchmark("BM_LibreOfficeDocxToPdf", BM_LibreOfficeDocxToPdf)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
  return qvbench::runWithWidgets(argc, argv);
}
