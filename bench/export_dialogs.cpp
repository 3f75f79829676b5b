// A 100,000-word draft (40 chapters of 30 scenes, 1,200 scenes) exported through the export dialog
// from the loopback server double, once as an e-book and once as a PDF manuscript: every scene text
// loaded one at a time, the file generated and saved. Each run reports its total time and the longest
// stall of the UI thread, the longest gap between two ticks of a 5 ms timer on that thread while the
// export ran (counter longest_stall_ms, which must stay under 50 ms). The server double answers from a
// thread of its own. QV_BENCH_STALLS=1 prints each gap over 30 ms with the step the export was at.

#include "bench/sample_words.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/file_pick.h"
#include "studio/import_export/book_export_dialog.h"
#include "studio/import_export/import_export_looks.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/studio/providers/manuscript_fixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "bench_targets.h"
#include "widgets_main.h"

namespace {
using namespace qv;

constexpr int kChapters = 40;
constexpr int kScenesPerChapter = 30;
constexpr int kWordsPerScene = 100000 / (kChapters * kScenesPerChapter) + 1;

class SaveTo final : public FilePicker {
 public:
  QString path;
  QCoro::Task<QString> saveFile(QWidget*, QString, QString, QString) override {
    QString chosen = path;
    co_return chosen;
  }
};

// Paragraphs of 40 words with an italic word in each.
QString sceneText(int seed) {
  QString ops = QStringLiteral("[");
  for (int written = 0; written < kWordsPerScene; written += 40) {
    if (written) ops += u',';
    ops += QStringLiteral("{\"insert\":\"%1 \"},{\"insert\":\"slowly\",\"attributes\":{\"italic\":true}},{\"insert\":\" %2\\n\"}")
               .arg(bench::seaWords(20, seed + written), bench::seaWords(std::min(40, kWordsPerScene - written) - 21, seed + written + 7));
  }
  return ops + u']';
}

Project longDraft() {
  Project project = test::sampleProject();
  Draft& draft = project.books->front().drafts->front();
  const Chapter chapterShape = draft.chapters->front();
  const Scene sceneShape = chapterShape.scenes->front();
  std::vector<Chapter> chapters;
  for (int c = 0; c < kChapters; ++c) {
    Chapter chapter = chapterShape;
    chapter.id = Uuid::mint();
    chapter.title = QStringLiteral("Chapter %1").arg(c + 1);
    chapter.chapterNumber = c + 1;
    chapter.sortOrder = c;
    chapter.partId.reset();
    std::vector<Scene> scenes;
    for (int s = 0; s < kScenesPerChapter; ++s) {
      Scene scene = sceneShape;
      scene.id = Uuid::mint();
      scene.chapterId = chapter.id;
      scene.title = QStringLiteral("Scene %1").arg(s + 1);
      scene.sceneNumber = s + 1;
      scene.sortOrder = s;
      scenes.push_back(scene);
    }
    chapter.scenes = scenes;
    chapters.push_back(chapter);
  }
  draft.chapters = chapters;
  draft.parts = std::vector<BookPart>{};
  return project;
}

struct Run {
  double totalMs = 0;
  double longestStallMs = 0;
  bool written = false;
};

// The long draft behind the server double, in a window of its own.
struct LongDraftStudio : test::ManuscriptFixture {
  QWidget window;
  explicit LongDraftStudio(const Project& project) : ManuscriptFixture(project) {
    window.resize(1000, 760);
    window.show();
  }
};

Run exportOnce(BookExportKind kind) {
  const Project project = longDraft();
  LongDraftStudio f(project);
  int seed = 0;
  for (const Chapter& chapter : *project.books->front().drafts->front().chapters)
    for (const Scene& scene : *chapter.scenes) f.tree.editElsewhere(scene.id.toString(), sceneText(++seed));
  f.server.handle(QStringLiteral("frontMatter"), QStringLiteral("getPagesForBook"),
                  [](const qvtest::FakeServer::Call&) { return qvtest::FakeServer::Reply::json("[]"); });
  QTemporaryDir out;
  auto save = std::make_shared<SaveTo>();
  save->path = out.filePath(kind == BookExportKind::epub ? QStringLiteral("Long.epub") : QStringLiteral("Long.pdf"));
  f.extraOverrides.push_back(filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(save)));
  f.restart();
  f.loadProject();
  // The server double answers from a thread of its own, as a real server would from another machine:
  // its work is not the studio's.
  QThread serverThread;
  serverThread.start();
  f.server.moveToThread(&serverThread);
  const auto bringBack = qScopeGuard([&] {
    QMetaObject::invokeMethod(
        &f.server, [&] { f.server.moveToThread(QCoreApplication::instance()->thread()); }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
  });

  qvtest::Pending<void> shown = qvtest::start(BookExportDialog::show(&f.window, state::SharedRef(f.ref()), kind));
  BookExportDialog* dialog = nullptr;
  qvtest::pumpUntil([&] {
    dialog = qobject_cast<BookExportDialog*>(DialogHost::of(&f.window)->topDialog());
    return dialog && dialog->draft().has_value() && !dialog->loadingPages();
  });
  if (!dialog) return {};

  Run run;
  QElapsedTimer clock;
  qint64 lastTick = 0;
  QTimer ticks;
  ticks.setInterval(5);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    const double gap = double(now - lastTick) / 1e6;
    if (qEnvironmentVariableIsSet("QV_BENCH_STALLS") && gap > 30 && dialog)
      fprintf(stderr, "stall %.1f ms at %.0f ms: %s\n", gap, double(now) / 1e6,
              dialog->isFinished() ? "closed" : qPrintable(dialog->progressView()->status()));
    run.longestStallMs = std::max(run.longestStallMs, gap);
    lastTick = now;
  });
  clock.start();
  ticks.start();
  dialog->exportButton()->click();
  qvtest::pumpUntil([&] { return shown.done(); }, std::chrono::minutes(5));
  ticks.stop();
  run.totalMs = double(clock.nsecsElapsed()) / 1e6;
  run.written = QFileInfo(save->path).size() > 0;
  return run;
}

void exportBench(benchmark::State& state, BookExportKind kind) {
  Run last;
  for (auto _ : state) {
    last = exportOnce(kind);
    state.SetIterationTime(last.totalMs / 1000);
  }
  if (!last.written) state.SkipWithError("the export wrote no file");
  state.counters["total_ms"] = last.totalMs;
  state.counters["longest_stall_ms"] = last.longestStallMs;
  qvbench::targetBelow(state, "longest_stall_ms", 50);
}

void BM_ExportEpubThroughTheDialog(benchmark::State& state) { exportBench(state, BookExportKind::epub); }
void BM_ExportPdfThroughTheDialog(benchmark::State& state) { exportBench(state, BookExportKind::pdf); }

BENCHMARK(BM_ExportEpubThroughTheDialog)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPdfThroughTheDialog)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }
