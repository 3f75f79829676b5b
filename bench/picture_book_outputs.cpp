// A picture book's outputs: 32 pages, each a 2400 × 2400 JPEG edge to edge (300 dpi over 8 × 8 in)
// under a text block, as a print PDF with its preflight (target under 2 s), and as an EPUB mapped onto
// the export model and packed once the fonts are loaded (target under 300 ms).

#include "bench/awaited.h"
#include "bench/bench_targets.h"
#include "bench/widgets_main.h"
#include "export/fixed_layout/comic_book_epub_generator.h"
#include "export/fixed_layout/picture_book_epub_generator.h"
#include "export/fixed_layout/picture_book_pdf_generator.h"
#include "export/format/folder_font_loader.h"
#include "source_dir.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <qcoro/qcorotask.h>

namespace {

// Pages are paired two to a spread, so 32 gives 16 spreads; an odd count would leave the last
// spread with a single page.
constexpr int kPages = 32;

// Paints one page's picture and returns it as JPEG bytes. The seed turns the hue by 37 degrees a
// page, so seed 0 runs from hue 0 to 140 and seed 1 from 37 to 177, and it also tilts the white
// lines. No two of the 32 pages therefore share an image.
QByteArray picture(int seed) {
  QImage image(2400, 2400, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 2400, 2400);
  sky.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 150, 110));
  sky.setColorAt(1, QColor::fromHsv((seed * 37 + 140) % 360, 110, 235));
  painter.fillRect(image.rect(), sky);
  painter.setPen(QPen(Qt::white, 8));
  for (int y = 0; y < 2400; y += 120) painter.drawLine(0, y, 2400, y + seed % 80);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 88);
  return bytes;
}

// Builds a fixed id from two zero-padded decimal numbers: idOf(2, 7) gives
// 0b0b0002-0000-4000-8000-000000000007. A kind of its own for documents, assets, elements, pages
// and spreads keeps ids apart that share the same n.
qv::Uuid idOf(int kind, int n) {
  return qv::Uuid::parse(QStringLiteral("0b0b%1-0000-4000-8000-%2").arg(kind, 4, 10, QLatin1Char('0')).arg(n, 12, 10, QLatin1Char('0')));
}

qv::PictureBookOutputSources book() {
  qv::PictureBookOutputSources sources;
  qv::PictureBookDocument& d = sources.document;
  d.id = idOf(9, 0);
  d.title = QStringLiteral("The Lantern Otter");
  d.creator = QStringLiteral("Mira Tallowby");
  // 576 pt is 8 in at 72 pt to the inch, which puts the 2400 px pictures at 300 dpi. The bleed of
  // 9 pt is 1/8 in and the safe margin of 36 pt is 1/2 in.
  d.trimWidthPt = d.trimHeightPt = 576;
  d.bleedPt = 9;
  d.safeMarginPt = 36;
  d.createdAt = qv::Timestamp::fromMillis(1);
  for (int p = 0; p < kPages; ++p) {
    qv::IllustrationAsset asset{};
    asset.id = idOf(1, p);
    asset.originalFileName = QStringLiteral("page-%1.jpg").arg(p);
    asset.mimeType = QStringLiteral("image/jpeg");
    asset.pixelWidth = asset.pixelHeight = 2400;
    asset.altText = QStringLiteral("A river scene");
    asset.createdAt = qv::Timestamp::fromMillis(1);
    sources.assets.insert(asset.id.toString(), asset);
    // The record and its bytes go under the same key, which is also the assetId in the art payload
    // below; all three have to agree for the picture to be found.
    sources.assetBytes.insert(asset.id.toString(), picture(p));
    qv::PictureBookPageElement art{};
    art.id = idOf(2, p);
    art.type = QStringLiteral("image");
    art.sortOrder = 0;
    art.geometryJson = QStringLiteral(R"({"x":0,"y":0,"width":1,"height":1,"rotationDegrees":0})");
    art.payloadJson = QStringLiteral(R"({"assetId":"%1"})").arg(asset.id.toString());
    qv::PictureBookPageElement text{};
    text.id = idOf(3, p);
    text.type = QStringLiteral("text");
    text.sortOrder = 1;
    text.geometryJson = QStringLiteral(R"({"x":0.1,"y":0.7,"width":0.8,"height":0.2,"rotationDegrees":0})");
    // The delta is a JSON text held as a string inside the JSON payload, hence the escaped quotes
    // and the doubled backslash: the outer parse leaves \n, and the inner one turns it into a line
    // break.
    text.payloadJson =
        QStringLiteral(R"({"delta":"[{\"insert\":\"The otter carried the lantern down to the water.\\n\"}]","color":"#FFFFFF"})");
    qv::PictureBookPage page{};
    page.id = idOf(4, p);
    page.sortOrder = p % 2;
    page.elements = std::vector<qv::PictureBookPageElement>{art, text};
    // An even page opens a spread and the odd page after it joins the same one: pages 6 and 7 get
    // orders 0 and 1 in the spread of order 6. The spread needs its empty list set here, because
    // the push below reaches through pages and back().
    if (p % 2 == 0) {
      qv::PictureBookSpread spread{};
      spread.id = idOf(5, p);
      spread.sortOrder = p;
      spread.pages = std::vector<qv::PictureBookPage>{};
      sources.spreads.push_back(spread);
    }
    sources.spreads.back().pages->push_back(page);
  }
  return sources;
}

std::shared_ptr<qv::FontBytesLoader> fonts() {
  return std::make_shared<qv::FolderFontLoader>(QStringLiteral(QV_SOURCE_DIR "/assets/fonts"));
}

using qvbench::awaited;

void BM_PreflightAndPdf(benchmark::State& state) {
  // Static, so the 32 pictures are painted and encoded once, even when the library calls this
  // function again to settle its iteration count.
  static const qv::PictureBookOutputSources sources = book();
  std::size_t bytes = 0;
  try {
    // The font loader is made anew inside the timed loop, so its cost counts towards each round
    // here, unlike in the EPUB benchmark.
    for (auto _ : state) bytes = std::size_t(awaited(qv::PictureBookPdfGenerator::generate(sources, fonts(), true)).size());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["pdf_mb"] = double(bytes) / 1024 / 1024;
  qvbench::targetMs(state, 2000);
}

void BM_EpubPackage(benchmark::State& state) {
  static const qv::PictureBookOutputSources sources = book();
  std::vector<qv::ComicBookEpubFont> loaded;
  try {
    // Loaded before the loop, so the rounds below time only the mapping and the packing. A failure
    // ends the benchmark with its message.
    loaded = awaited(qv::ComicBookEpubGenerator::_loadFonts(fonts()));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const qv::ComicBookExportDocument document =
        qv::PictureBookEpubGenerator::_toExportDocument(sources, sources.document.creator, sources.document.language);
    bytes = std::size_t(
        qv::ComicBookEpubGenerator::package(document, loaded, qv::Timestamp::parseIso(u"2027-01-01T00:00:00Z")).size());
  }
  state.counters["epub_mb"] = double(bytes) / 1024 / 1024;
  qvbench::targetMs(state, 300);
}

}  // namespace

int main(int argc, char** argv) {
  // Wall-clock time is what gets reported, since awaited work may wait or run off this thread,
  // where CPU time would miss it.
  benchmark::RegisterBenchmark("BM_PreflightAndPdf", BM_PreflightAndPdf)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_EpubPackage", BM_EpubPackage)->Unit(benchmark::kMillisecond)->UseRealTime();
  return qvbench::runWithWidgets(argc, argv);
}
