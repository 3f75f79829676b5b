// Large outside input on the UI thread: pasted HTML (20,000 paragraphs as a word processor writes them,
// about 3 MB, and 40,000 indented ones), a Markdown note of 20,000 tasks whose checkboxes are found,
// and a Markdown note of 1,676 picture references rendered again and again in one view. Each runs at
// two sizes, the second twice the first; the work grows linearly when the larger takes at most 2.5
// times as long (the complexity line fits O(N)). `--check-growth` times both sizes of each and fails
// when one grows faster.

#include "bench_targets.h"
#include "widgets_main.h"
#include "studio/components/markdown/markdown_checklist.h"
#include "studio/components/markdown/markdown_note_body.h"
#include "studio/manuscript/html_paste.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// `count` paragraphs the way a word processor copies them: a class, an inline style, a span, the
// source wrapped in the middle of the text, and a blank line between paragraphs.
QString wordLikeHtml(int count, bool indented) {
  QString html = QStringLiteral("<html><body>\n");
  for (int i = 0; i < count; ++i) {
    html += indented ? QStringLiteral("<p style='text-indent:.5in;margin:0in'>")
                     : QStringLiteral("<p class=MsoNormal style='margin:0in;line-height:150%'>");
    html += QStringLiteral("<span style='font-size:12.0pt'>Paragraph %1 of the harbour chapter, where the\n"
                           "lamps were lit one by one.</span></p>\n\n")
                .arg(i);
  }
  return html + QStringLiteral("</body></html>");
}

void BM_PasteWordLikeParagraphs(benchmark::State& state) {
  const QString html = wordLikeHtml(int(state.range(0)), false);
  for (auto _ : state) benchmark::DoNotOptimize(qv::html_paste::convertPastedHtml(html));
  qvbench::linearGrowth(state, "BM_PasteWordLikeParagraphs", 10000);
}
BENCHMARK(BM_PasteWordLikeParagraphs)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_PasteIndentedParagraphs(benchmark::State& state) {
  const QString html = wordLikeHtml(int(state.range(0)), true);
  for (auto _ : state) benchmark::DoNotOptimize(qv::html_paste::convertPastedHtml(html));
  qvbench::linearGrowth(state, "BM_PasteIndentedParagraphs", 20000);
}
BENCHMARK(BM_PasteIndentedParagraphs)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

QString taskList(int count) {
  QString text;
  for (int i = 0; i < count; ++i) text += QStringLiteral("- [%1] Écrire la scène %2 ✓\n").arg(i % 3 ? ' ' : 'x').arg(i);
  return text;
}

void BM_ChecklistMarks(benchmark::State& state) {
  const QString text = taskList(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qv::markdownTaskMarks(text));
  qvbench::linearGrowth(state, "BM_ChecklistMarks", 10000);
}
BENCHMARK(BM_ChecklistMarks)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

QString pictureNote(int count) {
  QString text;
  for (int i = 0; i < count; ++i) text += QStringLiteral("![plan %1](https://pictures.example/plan-%1.png)\n\n").arg(i);
  return text;
}

// The note shown, then shown again after each edit: every round sets the text and lays it out.
void BM_RenderPictureNoteAgain(benchmark::State& state) {
  qv::MarkdownRenderView view;
  view.resize(400, 300);
  const QString text = pictureNote(int(state.range(0)));
  int round = 0;
  for (auto _ : state) {
    view.setMarkdown(text + QString::number(++round));
    benchmark::DoNotOptimize(view.heightForWidth(400));
  }
  qvbench::linearGrowth(state, "BM_RenderPictureNoteAgain", 838);
}
BENCHMARK(BM_RenderPictureNoteAgain)->Arg(838)->Arg(1676)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The best of three runs of the work on its input, in milliseconds (the input is made beforehand).
double bestMillis(const std::function<void(const QString&)>& work, const QString& input) {
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    QElapsedTimer timer;
    timer.start();
    work(input);
    best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
  }
  return best;
}

int checkGrowth(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qv::MarkdownRenderView view;
  view.resize(400, 300);
  int round = 0;
  const auto paste = [](const QString& html) { benchmark::DoNotOptimize(qv::html_paste::convertPastedHtml(html)); };
  struct Work {
    const char* name;
    int size;
    std::function<QString(int)> input;
    std::function<void(const QString&)> run;
  };
  const Work works[] = {
      {"word-like paste (paragraphs)", 10000, [](int n) { return wordLikeHtml(n, false); }, paste},
      {"indented paste (paragraphs)", 20000, [](int n) { return wordLikeHtml(n, true); }, paste},
      {"checklist marks (tasks)", 10000, taskList,
       [](const QString& text) { benchmark::DoNotOptimize(qv::markdownTaskMarks(text)); }},
      {"note rendered again (pictures)", 838, pictureNote,
       [&](const QString& text) {
         view.setMarkdown(text + QString::number(++round));
         benchmark::DoNotOptimize(view.heightForWidth(400));
       }},
  };
  int failed = 0;
  for (const Work& w : works) {
    const double small = bestMillis(w.run, w.input(w.size)), large = bestMillis(w.run, w.input(2 * w.size));
    const double ratio = large / std::max(small, 1e-6);
    std::printf("%s: %d %.2f ms, %d %.2f ms, %.2f times\n", w.name, w.size, small, 2 * w.size, large, ratio);
    if (ratio > 2.5) ++failed;
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--check-growth") == 0) return checkGrowth(argc, argv);
  return qvbench::runWithWidgets(argc, argv);
}
