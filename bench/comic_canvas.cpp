// The comic canvas on a 24-page book of 6 panels and 8 elements a page (balloons of every shape,
// captions, sound effects, page text and artwork decoded in the process): one frame of a two-page
// spread at 1600 x 1000 once its caches are warm (target under 8 ms), and the hit test of one point,
// the topmost element or panel with the panels' turns taken into account (under 50 us).

#include "studio/comic_book/canvas/comic_canvas.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "bench_targets.h"
#include "widgets_main.h"

namespace {

using namespace qv;

// Builds one book in memory and times painting a frame of it through the canvas widget and asking
// a scene what lies at a point. comicBook makes the pictures, asset records and pages, then puts a
// single spread into the canvas state. Building the book and the scene, like the first paint,
// stays outside the timed loops.
const Timestamp kMade = Timestamp::fromMillis(1'700'000'000'000);

QString geometry(double x, double y, double w, double h, double turn = 0) {
  return QStringLiteral(R"({"x":%1,"y":%2,"width":%3,"height":%4,"rotationDegrees":%5})")
      .arg(x)
      .arg(y)
      .arg(w)
      .arg(h)
      .arg(turn);
}

struct Book {
  ComicCanvasState state;
  QHash<QString, QImage> pictures;
};

// By index, page 2 takes payload entries 4, 5, 6, 0, 1, 2 and page 3 takes 5, 6, 0, 1, 2, 3, so
// the spread shows all seven kinds, with the shout once.
Book comicBook() {
  Book book;
  book.state.document = ComicBookDocument{.projectId = Uuid(), .title = QStringLiteral("Harbour Lights"),
                                          .trimWidthPt = 477, .trimHeightPt = 738, .createdAt = kMade};
  for (int a = 0; a < 6; ++a) {
    QImage picture(1200, 1600, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 1200, 1600);
    sky.setColorAt(0, QColor::fromHsv(a * 50, 120, 230));
    sky.setColorAt(1, QColor::fromHsv(a * 50 + 30, 200, 90));
    p.fillRect(picture.rect(), sky);
    // Finishes painting first, because copying a QImage with an active painter makes a deep copy
    // instead of sharing the pixels.
    p.end();
    const QString id = QStringLiteral("asset-%1").arg(a);
    book.pictures.insert(id, picture);
    book.state.assetsById.insert(id, IllustrationAsset{.projectId = Uuid(), .storagePath = id, .originalFileName = id,
                                                       .mimeType = QStringLiteral("image/png"), .byteSize = 1,
                                                       .pixelWidth = 1200, .pixelHeight = 1600, .createdAt = kMade});
  }
  static const char* const payloads[] = {
      R"({"shape":"speech","text":"We sail at dawn, whatever the tide says.","tail":{"x":0.3,"y":1.2}})",
      R"({"shape":"thought","text":"Is the lamp still burning?"})",
      R"({"shape":"whisper","text":"Not so loud...","tail":{"x":0.8,"y":1.1}})",
      R"({"shape":"shout","text":"ROPE! NOW!","style":{"bold":true,"fontSize":24}})",
      R"({"text":"Meanwhile, on the far side of the bay.","style":{"fill":"#FFF6D5"}})",
      R"({"text":"KRAKA-BOOM"})",
      R"({"delta":"[{\"insert\":\"Chapter Four\\n\"}]","alignment":"center"})",
  };
  // Runs parallel to payloads: one index picks from both, so a change to one list needs the same
  // change in the other, and the 7 in the modulo has to follow their length.
  static const char* const types[] = {"balloon", "balloon", "balloon", "balloon", "caption", "sfx", "text"};
  std::vector<ComicBookPage> pages;
  for (int n = 0; n < 24; ++n) {
    ComicBookPage page{.spreadId = Uuid(), .sortOrder = n, .createdAt = kMade, .panels = std::vector<ComicPanel>{},
                       .elements = std::vector<ComicElement>{}};
    for (int k = 0; k < 6; ++k) {
      // k % 2 is the column and k / 2, an integer division, the row: k = 3 gives x 0.52 and y
      // 0.35. That panel alone is turned.
      page.panels->push_back(ComicPanel{.pageId = page.id, .sortOrder = k, .readingOrder = k,
                                        .geometryJson = geometry(0.04 + (k % 2) * 0.48, 0.03 + (k / 2) * 0.32, 0.44,
                                                                 0.29, k == 3 ? 2.5 : 0),
                                        .styleJson = QStringLiteral(R"({"borderWidth":3,"cornerRadius":6})"),
                                        .createdAt = kMade});
    }
    for (int e = 0; e < 8; ++e) {
      // The modulo gives element 6 to panel 0. Element 7 would map to panel 1 but is left without
      // a panel below, so it belongs to the page itself.
      const ComicPanel& owner = (*page.panels)[size_t(e % 6)];
      const bool art = e < 2;
      const QString payload = art ? QStringLiteral(R"({"assetId":"asset-%1","crop":{"x":0.1,"y":0.2,"width":0.7,"height":0.5}})")
                                        .arg((n + e) % 6)
                                  : QString::fromUtf8(payloads[(n + e) % 7]);
      page.elements->push_back(ComicElement{.pageId = page.id,
                                            .panelId = e == 7 ? std::nullopt : std::optional<Uuid>(owner.id),
                                            .type = QString::fromLatin1(art ? "artwork" : types[(n + e) % 7]),
                                            .sortOrder = e,
                                            .readingOrder = e,
                                            .geometryJson = art ? geometry(0, 0, 1, 1) : geometry(0.1, 0.1, 0.6, 0.45),
                                            .payloadJson = payload,
                                            .createdAt = kMade});
    }
    pages.push_back(std::move(page));
  }
  // The second spread of twelve: pages 3 and 4.
  book.state.spread = ComicBookSpread{.documentId = Uuid(), .sortOrder = 1, .createdAt = kMade,
                                      .pages = std::vector<ComicBookPage>{pages[2], pages[3]}};
  return book;
}

void BM_PaintTwoPageSpread(benchmark::State& state) {
  qvbench::targetMs(state, 8);
  Book book = comicBook();
  ComicCanvas canvas({});
  canvas.resize(1600, 1000);
  // The lambda refers to book, so book is declared before the canvas and destroyed after it. It
  // ignores the requested size and returns the full picture; an unknown id gives nullopt.
  canvas.setArtworkSource([&book](const QString& id, QSize) -> std::optional<ComicArtworkImage> {
    const auto it = book.pictures.constFind(id);
    if (it == book.pictures.constEnd()) return std::nullopt;
    return ComicArtworkImage{*it, false};
  });
  canvas.setState(book.state);
  QImage target(canvas.size(), QImage::Format_ARGB32_Premultiplied);
  canvas.render(&target);  // warms the outline and artwork caches
  for (auto _ : state) canvas.render(&target);
}
BENCHMARK(BM_PaintTwoPageSpread)->Unit(benchmark::kMillisecond);

void BM_HitTestPoint(benchmark::State& state) {
  qvbench::targetMs(state, 0.05);
  Book book = comicBook();
  const ComicCanvasScene scene(book.state, 1000);
  const QRectF row = scene.rowBox();
  int i = 0;
  for (auto _ : state) {
    // The point moves each round and fmod folds it back into the row: in a row 700 wide, i = 20
    // gives 740 and so 40 from the left.
    const QPointF point(row.left() + std::fmod(i * 37.0, row.width()), row.top() + std::fmod(i * 53.0, row.height()));
    benchmark::DoNotOptimize(scene.hitAt(point));
    ++i;
  }
}
BENCHMARK(BM_HitTestPoint)->Unit(benchmark::kMicrosecond);

}  // namespace

// Qt aborts when a widget is built before a QApplication exists, and the stock benchmark main
// creates none.
int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }
