// The comic layout of a 24-page book with 6 panels and 8 elements a page: reading the whole book into
// its typed layout (target under 3 ms), reading one page (under 150 µs), and the deep copy of the
// spread records that an undo checkpoint and a save snapshot take (under 0.5 ms).

#include "bench/bench_targets.h"
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "export/fixed_layout/comic_book_layout.h"
#include "export/fixed_layout/comic_element_data.h"
#include "export/fixed_layout/comic_panel_templates.h"
#include "platform/json/json.h"

#include <benchmark/benchmark.h>

namespace {

// Builds spreads of storage records once per benchmark, then times reading or copying them.
// elementOn makes one element, twentyFourPageBook puts panels and elements into pages and pages
// into spreads, and the timed loops work on that unchanged result. Child records take their
// parent's id as they are made, so a parent has to exist before its children.
const qv::Timestamp kCreated = qv::Timestamp::fromMillis(1'760'000'000'000);

qv::ComicElement elementOn(const qv::ComicBookPage& page, std::optional<qv::Uuid> panelId, int n) {
  static const QString kPayloads[] = {
      QStringLiteral(R"({"shape":"speech","text":"Where is the lantern?","tail":{"x":0.3,"y":1.2},"style":{"fontSize":14}})"),
      QStringLiteral(R"({"text":"Meanwhile, at the harbour...","style":{"italic":true}})"),
      QStringLiteral(R"({"text":"CRASH","style":{"fontSize":36,"bold":true}})"),
      QStringLiteral(R"({"assetId":"5a0e8c1f-9b7d-4c2e-8f61-0d3e4b5a6c7d","crop":{"x":0.1,"y":0,"width":0.8,"height":1}})"),
      QStringLiteral(R"({"delta":"[{\"insert\":\"Chapter Two\\n\"}]","style":{},"color":"#222222","alignment":"center"})"),
  };
  // Index for index these match kPayloads, so n % 5 has to pick from both. The eight elements of a
  // page give all five types, with balloon, caption and sfx twice.
  static const QString kTypes[] = {QStringLiteral("balloon"), QStringLiteral("caption"), QStringLiteral("sfx"),
                                   QStringLiteral("artwork"), QStringLiteral("text")};
  qv::ComicElement element;
  element.pageId = page.id;
  element.panelId = panelId;
  element.type = kTypes[n % 5];
  element.sortOrder = n;
  element.readingOrder = n;
  element.geometryJson = QStringLiteral(R"({"x":0.1,"y":0.2,"width":0.5,"height":0.25,"rotationDegrees":0})");
  element.payloadJson = kPayloads[n % 5];
  element.createdAt = kCreated;
  return element;
}

std::vector<qv::ComicBookSpread> twentyFourPageBook() {
  std::vector<qv::ComicBookSpread> spreads;
  for (int s = 0; s < 12; ++s) {
    qv::ComicBookSpread spread;
    spread.sortOrder = s;
    spread.createdAt = kCreated;
    std::vector<qv::ComicBookPage> pages;
    for (int p = 0; p < 2; ++p) {
      qv::ComicBookPage page;
      page.spreadId = spread.id;
      page.sortOrder = p;
      page.createdAt = kCreated;
      std::vector<qv::ComicPanel> panels;
      for (const qv::ComicPanelData& data :
           qv::ComicPanelTemplates::create(qv::ComicPanelTemplate::sixGrid, qv::ReadingDirection::leftToRight)) {
        qv::ComicPanel panel;
        panel.id = qv::Uuid::parse(data.id);
        panel.pageId = page.id;
        panel.sortOrder = data.sortOrder;
        panel.readingOrder = data.readingOrder;
        qv::Json geometry = data.frame.toJson();
        geometry["rotationDegrees"] = 0.0;
        panel.geometryJson = QString::fromUtf8(qv::dumpJson(geometry));
        panel.styleJson = data.style.toText();
        panel.createdAt = kCreated;
        panels.push_back(panel);
      }
      std::vector<qv::ComicElement> elements;
      for (int e = 0; e < 8; ++e) {
        // Elements 0 to 5 sit in the panel with their index, which needs the grid to give at least
        // six panels; 6 and 7, a caption and a sound effect, get no panel and belong to the page.
        elements.push_back(elementOn(page, e < 6 ? std::optional<qv::Uuid>(panels[e].id) : std::nullopt, e));
      }
      // Moved only after the loop above has read the panel ids; an earlier move would leave
      // nothing for panels[e] to read.
      page.panels = std::move(panels);
      page.elements = std::move(elements);
      pages.push_back(std::move(page));
    }
    spread.pages = std::move(pages);
    spreads.push_back(std::move(spread));
  }
  return spreads;
}

void BM_ReadWholeBook(benchmark::State& state) {
  qv::ComicBookDocument document;
  document.title = QStringLiteral("The Lantern Keepers");
  const auto spreads = twentyFourPageBook();
  for (auto _ : state) benchmark::DoNotOptimize(qv::ComicBookLayout::fromStorage(document, spreads));
  qvbench::targetMs(state, 3);
}
BENCHMARK(BM_ReadWholeBook)->Unit(benchmark::kMillisecond);

void BM_ReadOnePage(benchmark::State& state) {
  const auto spreads = twentyFourPageBook();
  // The second page of the sixth spread, the twelfth of 24. It is a reference into spreads, which
  // therefore has to live through the loop.
  const qv::ComicBookPage& page = (*spreads[5].pages)[1];
  for (auto _ : state) benchmark::DoNotOptimize(qv::comic_layout::_pageFromStorage(page));
  qvbench::targetMs(state, 0.15);
}
BENCHMARK(BM_ReadOnePage)->Unit(benchmark::kMillisecond);

void BM_CopySpreads(benchmark::State& state) {
  const auto spreads = twentyFourPageBook();
  for (auto _ : state) {
    // Destroying the copy at the end of each round is timed too. QString shares its text by
    // reference count, so the cost lies in the records and their vectors rather than in the JSON
    // characters.
    std::vector<qv::ComicBookSpread> copy = spreads;
    benchmark::DoNotOptimize(copy);
  }
  qvbench::targetMs(state, 0.5);
}
BENCHMARK(BM_CopySpreads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
