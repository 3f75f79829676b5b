// Picture-book layout work on a book of 32 spreads of two pages with 6 elements a page: a deep copy of
// the spread list with the document, as every undo step and save snapshot takes one (target under
// 1 ms), removing a page, which rewrites every spread (target under 1 ms), and one element change in
// the studio with its undo step (target under 2 ms).

#include "bench/bench_targets.h"
#include "export/fixed_layout/picture_book_editing.h"
#include "platform/async/fake_clock.h"
#include "platform/async/user_action.h"
#include "platform/state/container.h"
#include "studio/picture_book/picture_book_studio_state.h"

#include <benchmark/benchmark.h>

namespace {

qv::Uuid idOf(int n) { return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0'))); }

std::vector<qv::PictureBookSpread> thirtyTwoSpreads() {
  const qv::Timestamp created = qv::Timestamp::fromMillis(1'790'000'000'000);
  std::vector<qv::PictureBookSpread> spreads;
  int next = 1;
  for (int s = 0; s < 32; ++s) {
    qv::PictureBookSpread spread{.id = idOf(next++), .documentId = idOf(0), .sortOrder = s,
                                 .layout = QStringLiteral("facing"), .createdAt = created};
    std::vector<qv::PictureBookPage> pages;
    for (int p = 0; p < 2; ++p) {
      qv::PictureBookPage page{.id = idOf(next++), .spreadId = spread.id, .sortOrder = p, .createdAt = created};
      std::vector<qv::PictureBookPageElement> elements;
      for (int e = 0; e < 6; ++e) {
        const bool image = e % 2 == 0;
        elements.push_back(
            {.id = idOf(next++),
             .pageId = page.id,
             .type = image ? QStringLiteral("image") : QStringLiteral("text"),
             .sortOrder = e,
             .geometryJson = QStringLiteral(R"({"x":0.1,"y":0.1,"width":0.8,"height":0.8,"rotationDegrees":0.0})"),
             .payloadJson = image ? QStringLiteral(R"({"assetId":"%1","crop":{"x":0.0,"y":0.0,"width":1.0,"height":1.0}})")
                                        .arg(idOf(100000 + e).toString())
                                  : QStringLiteral(R"({"delta":[{"insert":"The fox counted the stars over Willowmere.\n"}]})"),
             .createdAt = created});
      }
      page.elements = std::move(elements);
      pages.push_back(std::move(page));
    }
    spread.pages = std::move(pages);
    spreads.push_back(std::move(spread));
  }
  return spreads;
}

qv::PictureBookDocument bookDocument() {
  qv::PictureBookDocument document{};
  document.id = idOf(0);
  document.title = QStringLiteral("Willowmere");
  document.trimWidthPt = 576;
  document.trimHeightPt = 576;
  document.createdAt = qv::Timestamp::fromMillis(1);
  return document;
}

void BM_CopySpreads(benchmark::State& state) {
  const auto spreads = thirtyTwoSpreads();
  const qv::PictureBookDocument document = bookDocument();
  for (auto _ : state) {
    std::vector<qv::PictureBookSpread> copy = qv::PictureBookStudioState::_copySpreads(spreads);
    qv::PictureBookDocument snapshot = document;
    benchmark::DoNotOptimize(copy);
    benchmark::DoNotOptimize(snapshot);
  }
  qvbench::targetMs(state, 1);
}
BENCHMARK(BM_CopySpreads)->Unit(benchmark::kMillisecond);

void BM_RemovePage(benchmark::State& state) {
  const auto spreads = thirtyTwoSpreads();
  const qv::Uuid middlePage = (*spreads[16].pages)[1].id;
  for (auto _ : state) {
    auto result = qv::PictureBookEditing::removePage(spreads, middlePage);
    benchmark::DoNotOptimize(result);
  }
  qvbench::targetMs(state, 1);
}
BENCHMARK(BM_RemovePage)->Unit(benchmark::kMillisecond);

void BM_ChangeElement(benchmark::State& state) {
  // The studio's last save on closing has no server here; its failure is not what is measured.
  const qv::UserErrorReporterScope quiet([](QObject*, const QString&) {});
  qv::state::Container container;
  qv::FakeClock clock;
  const qv::PictureBookDocument document = bookDocument();
  qv::PictureBookStudioState studio(container.ref(), clock, document, thirtyTwoSpreads(), nullptr, {});
  qv::PictureBookPageElement moved = studio._selectedPage()->elements->front();
  double x = 0.1;
  for (auto _ : state) {
    x = x > 0.8 ? 0.1 : x + 0.01;
    moved.geometryJson = QStringLiteral(R"({"x":%1,"y":0.1,"width":0.8,"height":0.8,"rotationDegrees":0.0})").arg(x);
    studio._changeElement(moved);
  }
  qvbench::targetMs(state, 2);
}
BENCHMARK(BM_ChangeElement)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
