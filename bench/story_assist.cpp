// Story Assist on long sources: a 400-page comic script (about 6,000 lines) and a 300-page
// picture-book manuscript, each read, laid out and turned into records (target: under 50 ms each).

#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/picture_book_page.h"
#include "studio/services/story_assist/layout_suggestion_engine.h"
#include "studio/services/story_assist/story_assist_accept.h"

#include <benchmark/benchmark.h>

#include "bench_targets.h"

#include <QStringList>

namespace {

// Per page: a marker, then three panels of a note, two dialogue lines and a caption (about 15 lines).
QString comicScript(int pages) {
  QStringList lines;
  for (int p = 1; p <= pages; ++p) {
    lines << QStringLiteral("[PAGE %1]").arg(p);
    for (int panel = 1; panel <= 3; ++panel) {
      lines << QStringLiteral("[PANEL %1]").arg(panel) << QStringLiteral("// Wide shot of the harbour at dusk")
            << QStringLiteral("Mara: We sail before the tide turns.") << QStringLiteral("Tobin: Then we sail blind.")
            << QStringLiteral("The lamps went out one by one.");
    }
  }
  return lines.join(QLatin1Char('\n'));
}

// About five short lines per page, with a note now and then.
QString manuscript(int pages) {
  QStringList lines;
  for (int p = 0; p < pages; ++p) {
    lines << QStringLiteral("// The fox by the river") << QStringLiteral("The fox carried the lantern down to the water.")
          << QStringLiteral("Fox: Is anyone there?") << QStringLiteral("Only the reeds answered.") << QString();
  }
  return lines.join(QLatin1Char('\n'));
}

const qv::PageSizeMetrics kPage{576, 576, 36};

void BM_ComicScriptToRecords(benchmark::State& state) {
  qvbench::targetMs(state, 50);
  const QString text = comicScript(400);
  qv::ComicBookDocument document{};
  for (auto _ : state) {
    const auto beats = qv::StoryBeatParser::parseFreeformText(text);
    const qv::LayoutProposal proposal = qv::LayoutSuggestionEngine::suggestForComic(beats, kPage, QStringLiteral("leftToRight"));
    benchmark::DoNotOptimize(qv::StoryAssistAccept::comicSpreads(document, proposal.pages, qv::Timestamp::fromMillis(0)));
  }
  state.counters["lines"] = double(text.count(QLatin1Char('\n')) + 1);
}
BENCHMARK(BM_ComicScriptToRecords)->Unit(benchmark::kMillisecond);

void BM_PictureBookManuscriptToRecords(benchmark::State& state) {
  qvbench::targetMs(state, 50);
  const QString text = manuscript(300);
  qv::PictureBookDocument document{};
  for (auto _ : state) {
    const auto beats = qv::StoryBeatParser::parseFreeformText(text);
    const qv::LayoutProposal proposal = qv::LayoutSuggestionEngine::suggestForPictureBook(beats, kPage);
    benchmark::DoNotOptimize(qv::StoryAssistAccept::pictureBookSpreads(document, proposal.pages, qv::Timestamp::fromMillis(0)));
  }
}
BENCHMARK(BM_PictureBookManuscriptToRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
