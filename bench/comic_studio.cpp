// Comic studio work on a 24-page comic (12 facing spreads) with 6 panels and 8 elements a page: one
// canvas drag step (the element update with its scheduled save, then what the frame reads afresh: the
// spread, page, element, the decoded page and the panel list; target under 2 ms), and scheduling a save
// on its own (a copy of the document and of every spread; target under 1 ms). On a long comic, 40
// facing spreads of 80 pages holding 227 panels: the same drag step (under 8 ms) and a page switch,
// choosing the next spread and reading its first page as the frame does (under 50 ms).

#include "bench/bench_targets.h"
#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "export/fixed_layout/comic_panel_templates.h"
#include "platform/async/fake_clock.h"
#include "platform/async/user_action.h"
#include "platform/state/container.h"
#include "studio/comic_book/comic_book_studio_state.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

qv::Uuid idOf(int n) { return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0'))); }

// Facing spreads whose pages hold `panelsOn(page number)` panels: the six-panel grid, else stacked strips.
std::vector<qv::ComicBookSpread> facingSpreads(int spreadCount, int (*panelsOn)(int page)) {
  const qv::Timestamp created = qv::Timestamp::fromMillis(1'790'000'000'000);
  std::vector<qv::ComicBookSpread> spreads;
  int next = 1;
  int pageNumber = 0;
  for (int s = 0; s < spreadCount; ++s) {
    qv::ComicBookSpread spread{.id = idOf(next++), .documentId = idOf(0), .sortOrder = s,
                               .layout = QStringLiteral("facing"), .createdAt = created};
    std::vector<qv::ComicBookPage> pages;
    for (int p = 0; p < 2; ++p) {
      qv::ComicBookPage page{.id = idOf(next++), .spreadId = spread.id, .sortOrder = p, .createdAt = created};
      const int count = panelsOn(pageNumber++);
      std::vector<qv::ComicPanelData> layout;
      if (count == 6) {
        layout = qv::ComicPanelTemplates::create(qv::ComicPanelTemplate::sixGrid, qv::ReadingDirection::leftToRight);
      } else {
        for (int k = 0; k < count; ++k) {
          qv::ComicPanelData strip{};
          strip.id = idOf(800000 + next++).toString();
          strip.sortOrder = k;
          strip.readingOrder = k;
          strip.frame = {0.05, 0.05 + 0.9 * k / count, 0.9, 0.9 / count - 0.02};
          layout.push_back(strip);
        }
      }
      std::vector<qv::ComicPanel> panels;
      for (const qv::ComicPanelData& data : layout) {
        qv::ComicPanel panel{.id = qv::Uuid::parse(data.id),
                             .pageId = page.id,
                             .sortOrder = data.sortOrder,
                             .readingOrder = data.readingOrder,
                             .geometryJson = QStringLiteral(R"({"x":%1,"y":%2,"width":%3,"height":%4,"rotationDegrees":0})")
                                                 .arg(data.frame.x)
                                                 .arg(data.frame.y)
                                                 .arg(data.frame.width)
                                                 .arg(data.frame.height),
                             .styleJson = data.style.toText(),
                             .createdAt = created};
        panels.push_back(std::move(panel));
      }
      std::vector<qv::ComicElement> elements;
      for (int e = 0; e < 8; ++e) {
        qv::ComicElement element{
            .id = idOf(next++),
            .pageId = page.id,
            .type = QStringLiteral("balloon"),
            .sortOrder = e,
            .readingOrder = e,
            .geometryJson = QStringLiteral(R"({"x":0.15,"y":0.12,"width":0.7,"height":0.28,"rotationDegrees":0})"),
            .payloadJson = QStringLiteral(R"({"text":"The gulls are circling the lamp again.","shape":"speech"})"),
            .createdAt = created};
        if (e < int(panels.size())) element.panelId = panels[std::size_t(e)].id;
        if (e == 7) {
          element.type = QStringLiteral("artwork");
          element.payloadJson =
              QStringLiteral(R"({"assetId":"%1","crop":{"x":0,"y":0,"width":1,"height":1}})").arg(idOf(900000).toString());
        }
        elements.push_back(std::move(element));
      }
      page.panels = std::move(panels);
      page.elements = std::move(elements);
      pages.push_back(std::move(page));
    }
    spread.pages = std::move(pages);
    spreads.push_back(std::move(spread));
  }
  return spreads;
}

std::vector<qv::ComicBookSpread> twentyFourPages() {
  return facingSpreads(12, [](int) { return 6; });
}

// 80 pages: the first 67 with three panels, the last 13 with two, 227 in all.
std::vector<qv::ComicBookSpread> fortySpreads() {
  return facingSpreads(40, [](int page) { return page < 67 ? 3 : 2; });
}

qv::ComicBookDocument comicDocument() {
  qv::ComicBookDocument document{};
  document.id = idOf(0);
  document.projectId = idOf(999999);
  document.title = QStringLiteral("The Lantern Keepers");
  document.trimWidthPt = 477;
  document.trimHeightPt = 738;
  document.createdAt = qv::Timestamp::fromMillis(1);
  return document;
}

void BM_DragStep(benchmark::State& state) {
  // The studio's last save on closing has no server here; its failure is not what is measured.
  const qv::UserErrorReporterScope quiet([](QObject*, const QString&) {});
  qv::state::Container container;
  qv::FakeClock clock;
  const bool longComic = state.range(0) == 40;
  qv::ComicBookStudioState studio(container.ref(), clock, comicDocument(), longComic ? fortySpreads() : twentyFourPages(),
                                  {});
  studio.chooseElement(studio._page()->elements->front());
  qv::ComicElementData moved = qv::ComicElementData::fromRecord(*studio._element());
  studio._checkpoint();
  double x = 0.1;
  for (auto _ : state) {
    x = x > 0.8 ? 0.1 : x + 0.01;
    moved.frame.x = x;
    studio._updateElement(moved);
    benchmark::DoNotOptimize(studio._spread());
    benchmark::DoNotOptimize(studio._element());
    auto page = studio._pageData();
    auto panel = studio._panelData();
    std::vector<qv::ComicPanel> list = *studio._page()->panels;
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.readingOrder < b.readingOrder; });
    benchmark::DoNotOptimize(page);
    benchmark::DoNotOptimize(panel);
    benchmark::DoNotOptimize(list);
  }
  qvbench::targetMs(state, longComic ? 8 : 2);
}
// The argument is the number of spreads.
BENCHMARK(BM_DragStep)->Arg(12)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_PageSwitchFortySpreads(benchmark::State& state) {
  const qv::UserErrorReporterScope quiet([](QObject*, const QString&) {});
  qv::state::Container container;
  qv::FakeClock clock;
  qv::ComicBookStudioState studio(container.ref(), clock, comicDocument(), fortySpreads(), {});
  const std::vector<qv::ComicBookSpread> spreads = studio.spreads();
  std::size_t at = 0;
  for (auto _ : state) {
    at = (at + 1) % spreads.size();
    studio.chooseSpread(spreads[at]);
    auto page = studio._pageData();
    std::vector<qv::ComicPanel> list = *studio._page()->panels;
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.readingOrder < b.readingOrder; });
    benchmark::DoNotOptimize(page);
    benchmark::DoNotOptimize(list);
  }
  qvbench::targetMs(state, 50);
}
BENCHMARK(BM_PageSwitchFortySpreads)->Unit(benchmark::kMillisecond);

void BM_ScheduleAutosave(benchmark::State& state) {
  const qv::UserErrorReporterScope quiet([](QObject*, const QString&) {});
  qv::state::Container container;
  qv::FakeClock clock;
  qv::ComicBookStudioState studio(container.ref(), clock, comicDocument(), twentyFourPages(), {});
  for (auto _ : state) studio._scheduleAutosave();
  qvbench::targetMs(state, 1);
}
BENCHMARK(BM_ScheduleAutosave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
