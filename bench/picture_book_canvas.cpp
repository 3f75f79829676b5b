// The picture book's page canvas and spread rail on a book of 32 pages in 16 facing spreads, six
// elements a spread (four 2400 × 2400 illustrations and two text blocks): one canvas frame of a spread
// at 1600 × 1000 once the illustrations are decoded (target under 8 ms), and the rail of 16 spreads
// filled and painted (target under 50 ms).

#include "bench/bench_targets.h"
#include "bench/widgets_main.h"
#include "platform/state/container.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/picture_book/picture_book_canvas.h"
#include "studio/picture_book/spread_thumbnail_rail.h"
#include "studio/services/http_get_service.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

namespace {

// Pads n with zeros to twelve decimal digits, so idOf(7) ends in 000000000007 and the same n gives
// the same id on every run. sixteenSpreads() uses 0 for the document, 1 to 144 for spreads, pages
// and elements, and 90000 to 90003 for the assets, so no two ids meet.
qv::Uuid idOf(int n) { return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0'))); }

// Both the assets' storagePath and the lookup in FourPictures::get() come from here; an address
// spelled differently in either would be answered with 404.
QString addressOf(int asset) { return QStringLiteral("https://art.example/%1.png").arg(asset); }

// Four pictures of 2400 × 2400, each with a gradient so the encoder cannot shrink it to nothing.
class FourPictures final : public qv::HttpGetService {
 public:
  FourPictures() {
    for (int a = 0; a < 4; ++a) {
      QImage image(2400, 2400, QImage::Format_RGB32);
      QPainter painter(&image);
      QLinearGradient gradient(0, 0, 2400, 2400);
      // The hues start at 0, 80, 160 and 240 and end 40 higher, so the largest is 280, within the
      // 0 to 359 that fromHsv takes.
      gradient.setColorAt(0, QColor::fromHsv(a * 80, 200, 230));
      gradient.setColorAt(1, QColor::fromHsv(a * 80 + 40, 120, 90));
      painter.fillRect(image.rect(), gradient);
      painter.end();
      QBuffer buffer(&m_files[a]);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
    }
  }
  // Answers from memory without suspending, so no network time enters the figures. An address
  // other than the four gets a 404 with an empty body.
  QCoro::Task<qv::HttpGetReply> get(QUrl url) override {
    for (int a = 0; a < 4; ++a)
      if (url.toString() == addressOf(a)) co_return qv::HttpGetReply{200, m_files[a]};
    co_return qv::HttpGetReply{404, {}};
  }

 private:
  QByteArray m_files[4];
};

// The assets are keyed by their id as text, the same text an image element carries as "assetId" in
// its payload.
struct Book {
  qv::PictureBookDocument document{};
  std::vector<qv::PictureBookSpread> spreads;
  QHash<QString, qv::IllustrationAsset> assets;
};

Book sixteenSpreads() {
  Book book;
  book.document.id = idOf(0);
  book.document.trimWidthPt = 612;
  book.document.trimHeightPt = 792;
  book.document.safeMarginPt = 36;
  const qv::Timestamp created = qv::Timestamp::fromMillis(1'790'000'000'000);
  for (int a = 0; a < 4; ++a) {
    qv::IllustrationAsset asset{};
    asset.id = idOf(90000 + a);
    asset.storagePath = addressOf(a);
    asset.originalFileName = QStringLiteral("meadow-%1.png").arg(a);
    asset.pixelWidth = asset.pixelHeight = 2400;
    asset.createdAt = created;
    book.assets.insert(asset.id.toString(), asset);
  }
  // Each spread takes nine ids: its own, two for pages and six for elements. Spread 0 has 1 to 9,
  // spread 1 starts at 10.
  int next = 1;
  for (int s = 0; s < 16; ++s) {
    qv::PictureBookSpread spread{.id = idOf(next++), .documentId = idOf(0), .sortOrder = s,
                                 .layout = QStringLiteral("facing"), .createdAt = created};
    std::vector<qv::PictureBookPage> pages;
    for (int p = 0; p < 2; ++p) {
      qv::PictureBookPage page{.id = idOf(next++), .spreadId = spread.id, .sortOrder = p, .createdAt = created};
      std::vector<qv::PictureBookPageElement> elements;
      for (int e = 0; e < 3; ++e) {
        const bool image = e < 2;
        // Page 0 shows assets 0 and 1, page 1 assets 2 and 3, so each spread needs all four
        // pictures. The text element (e = 2) does not use this number.
        const int asset = p * 2 + e;
        // The two images start at x 0.05 and 0.52, each 0.45 wide, so the first ends at 0.50
        // before the second begins; the second is also turned by 6 degrees. The text's delta is
        // JSON inside a JSON string, hence the doubled escapes.
        elements.push_back(
            {.id = idOf(next++),
             .pageId = page.id,
             .type = image ? QStringLiteral("image") : QStringLiteral("text"),
             .sortOrder = e,
             .geometryJson = image ? QStringLiteral(R"({"x":%1,"y":0.05,"width":0.45,"height":0.6,"rotationDegrees":%2})")
                                         .arg(0.05 + 0.47 * e)
                                         .arg(e == 1 ? 6.0 : 0.0)
                                   : QStringLiteral(R"({"x":0.1,"y":0.7,"width":0.8,"height":0.2,"rotationDegrees":0.0})"),
             .payloadJson = image ? QStringLiteral(R"({"assetId":"%1","crop":{"x":0.1,"y":0.0,"width":0.8,"height":0.9}})")
                                        .arg(idOf(90000 + asset).toString())
                                  : QStringLiteral(R"({"delta":"[{\"insert\":\"The fox counted the stars over Willowmere.\\n\"}]","style":{"fontSize":22}})"),
             .createdAt = created});
      }
      page.elements = std::move(elements);
      pages.push_back(std::move(page));
    }
    spread.pages = std::move(pages);
    book.spreads.push_back(std::move(spread));
  }
  return book;
}

// The library may call this function several times to settle on an iteration count, and each call
// builds the book, pictures and canvas anew; only the frames in the state loop are timed.
void BM_CanvasFrameWithImagesCached(benchmark::State& state) {
  const Book book = sixteenSpreads();
  qv::IllustrationImages images(std::make_shared<FourPictures>());
  // The canvas reads this through the callback below, which holds it by reference, so it is
  // declared first and outlives the canvas.
  qv::CanvasView view;
  qv::state::Container container;  // serves the classic theme
  qv::PictureBookCanvas canvas(container.ref().shared_from_this(), &images,
                               {.onChanged = {}, .onSelectPage = {}, .onSelectElement = {},
                                .view = [&] { return view; }, .setView = {}});
  canvas.resize(1600, 1000);
  canvas.setContent(book.document, book.spreads[3], book.assets, book.spreads[3].pages->front().id,
                    book.spreads[3].pages->front().elements->front().id, true);
  QImage frame(1600, 1000, QImage::Format_ARGB32_Premultiplied);
  // Until all four pictures are downloaded and decoded at the size drawn.
  QElapsedTimer waited;
  waited.start();
  // Paints and event handling take turns until a whole pass of 50 adds no decode. If the count
  // goes from 0 to 4 in the first pass, a second pass finds it still 4 and the loop ends. The 20 s
  // limit is checked between passes only.
  for (int decodes = -1; images.decodes() != decodes && waited.elapsed() < 20'000;) {
    decodes = images.decodes();
    for (int i = 0; i < 50; ++i) {
      canvas.render(&frame);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }
  for (auto _ : state) {
    canvas.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
  // Counts from the creation of images, warm-up included; a figure above the warm-up's count means
  // that decoding went on during the timed frames.
  state.counters["decodes"] = images.decodes();
  qvbench::targetMs(state, 8);
}
BENCHMARK(BM_CanvasFrameWithImagesCached)->Unit(benchmark::kMillisecond);

void BM_RailOfSixteenSpreads(benchmark::State& state) {
  const Book book = sixteenSpreads();
  qv::IllustrationImages images(std::make_shared<FourPictures>());
  qv::state::Container container;  // serves the classic theme
  qv::SpreadThumbnailRail rail(container.ref().shared_from_this(), &images, {});
  rail.resize(224, 1000);
  QImage frame(224, 1000, QImage::Format_ARGB32_Premultiplied);
  // Filling and painting are timed together, on one rail kept for all iterations. The loop handles
  // no events itself, so work left to the event loop is not part of the figure.
  for (auto _ : state) {
    rail.setContent(book.spreads, book.spreads[0].id, book.assets);
    rail.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
  qvbench::targetMs(state, 50);
}
BENCHMARK(BM_RailOfSixteenSpreads)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }
