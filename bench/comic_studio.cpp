// Comic studio work on a 24-page comic (12 facing spreads) with 6 panels and 8 elements a page: one
// canvas drag step (the element update with its scheduled save, then what the frame reads afresh: the
// spread, page, element, the decoded page and the panel list; target under 2 ms), and scheduling a save
// on its own (a copy of the document and of every spread; target under 1 ms).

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

std::vector<qv::ComicBookSpread> twentyFourPages() {
  const qv::Timestamp created = qv::Timestamp::fromMillis(1'790'000'000'000);
  std::vector<qv::ComicBookSpread> spreads;
  int next = 1;
  for (int s = 0; s < 12; ++s) {
    qv::ComicBookSpread spread{.id = idOf(next++), .documentId = idOf(0), .sortOrder = s,
                               .layout = QStringLiteral("facing"), .createdAt = created};
    std::vector<qv::ComicBookPage> pages;
    for (int p = 0; p < 2; ++p) {
      qv::ComicBookPage page{.id = idOf(next++), .spreadId = spread.id, .sortOrder = p, .createdAt = created};
      std::vector<qv::ComicPanel> panels;
      for (const qv::ComicPanelData& data :
           qv::ComicPanelTemplates::create(qv::ComicPanelTemplate::sixGrid, qv::ReadingDirection::leftToRight)) {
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
        if (e < 6) element.panelId = panels[std::size_t(e)].id;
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
  qv::ComicBookStudioState studio(container.ref(), clock, comicDocument(), twentyFourPages(), {});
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
  qvbench::targetMs(state, 2);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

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
