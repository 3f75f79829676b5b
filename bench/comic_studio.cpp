// Comic studio work on a 24-page comic (12 facing spreads) with 6 panels and 8 elements a page: one
// canvas drag step (the element update with its scheduled save, then what the frame reads afresh: the
// spread, page, element, the decoded page and the panel list; target under 2 ms), and scheduling a save
// on its own (a copy of the document and of every spread; target under 1 ms). On a long comic, 40
// facing spreads of 80 pages holding 227 panels: the same drag step (under 8 ms) and a page switch,
// choosing the next spread and reading its first page as the frame does (under 50 ms); and its print
// PDF as the studio's print flow makes it, read into the export model, checked and written, with one
// picture a page sized for 300 dpi over its frame (under 1.5 s).

#include "bench/awaited.h"
#include "bench/bench_targets.h"
#include "bench/widgets_main.h"
#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "export/fixed_layout/comic_book_export_document.h"
#include "export/fixed_layout/comic_book_pdf_generator.h"
#include "export/fixed_layout/comic_book_preflight.h"
#include "export/fixed_layout/comic_panel_templates.h"
#include "export/format/folder_font_loader.h"
#include "platform/async/fake_clock.h"
#include "platform/async/user_action.h"
#include "platform/state/container.h"
#include "source_dir.h"
#include "studio/comic_book/comic_book_studio_state.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

qv::Uuid idOf(int n) { return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0'))); }

// The picture id of a page's artwork: one shared picture, or one of its own for every page.
qv::Uuid artOf(int pageNumber, bool ownPictures) { return idOf(900000 + (ownPictures ? pageNumber : 0)); }

// Facing spreads whose pages hold `panelsOn(page number)` panels: the six-panel grid, else stacked strips.
std::vector<qv::ComicBookSpread> facingSpreads(int spreadCount, int (*panelsOn)(int page), bool ownPictures = false) {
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
      const int number = pageNumber++;
      const int count = panelsOn(number);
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
              QStringLiteral(R"({"assetId":"%1","crop":{"x":0,"y":0,"width":1,"height":1}})")
                  .arg(artOf(number, ownPictures).toString());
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
std::vector<qv::ComicBookSpread> fortySpreads(bool ownPictures = false) {
  return facingSpreads(40, [](int page) { return page < 67 ? 3 : 2; }, ownPictures);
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

// A page's picture as JPEG, sized for 300 dpi over the artwork's frame (0.7 x 0.28 of a 477 x 738 page).
QByteArray pagePicture(int seed) {
  const QSize size(int(0.7 * 477 / 72 * 300), int(0.28 * 738 / 72 * 300));
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, size.width(), size.height());
  sky.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 160, 90));
  sky.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 120, 230));
  painter.fillRect(image.rect(), sky);
  painter.setPen(QPen(Qt::white, 6));
  for (int y = 0; y < size.height(); y += 90) painter.drawLine(0, y, size.width(), y + seed % 60);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 88);
  return bytes;
}

void BM_PrintPdfFortySpreads(benchmark::State& state) {
  static const std::vector<qv::ComicBookSpread> spreads = fortySpreads(true);
  static const std::pair<std::vector<qv::IllustrationAsset>, QHash<QString, QByteArray>> pictures = [] {
    std::vector<qv::IllustrationAsset> assets;
    QHash<QString, QByteArray> bytes;
    for (int page = 0; page < 80; ++page) {
      const QByteArray jpeg = pagePicture(page);
      const QImage decoded = QImage::fromData(jpeg);
      qv::IllustrationAsset asset{.id = artOf(page, true),
                                  .projectId = idOf(999999),
                                  .storagePath = QStringLiteral("https://art.example/%1.jpg").arg(page),
                                  .originalFileName = QStringLiteral("page-%1.jpg").arg(page),
                                  .mimeType = QStringLiteral("image/jpeg"),
                                  .byteSize = jpeg.size(),
                                  .pixelWidth = decoded.width(),
                                  .pixelHeight = decoded.height(),
                                  .altText = QStringLiteral("The lamp room at dusk"),
                                  .createdAt = qv::Timestamp::fromMillis(1)};
      bytes.insert(asset.id.toString(), jpeg);
      assets.push_back(std::move(asset));
    }
    return std::pair(std::move(assets), std::move(bytes));
  }();
  const auto fonts = std::make_shared<qv::FolderFontLoader>(QStringLiteral(QV_SOURCE_DIR "/assets/fonts"));
  std::size_t bytes = 0;
  try {
    for (auto _ : state) {
      const qv::ComicBookExportDocument document =
          qv::buildComicBookExportDocument(pictures.second, pictures.first, comicDocument(), spreads);
      qv::ComicBookDecodedImages decoded;
      benchmark::DoNotOptimize(qv::ComicBookPreflight::run(document, &decoded));
      bytes = std::size_t(
          qvbench::awaited(qv::ComicBookPdfGenerator::generate(document, fonts, document.bleedPt > 0, std::move(decoded)))
              .size());
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["pdf_mb"] = double(bytes) / 1024 / 1024;
  qvbench::targetMs(state, 1500);
}
BENCHMARK(BM_PrintPdfFortySpreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }
