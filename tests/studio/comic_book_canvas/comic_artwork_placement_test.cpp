// One picture in a frame of other proportions, drawn by the comic canvas, the
// print PDF (read back through poppler), the e-book preview and the e-book page
// markup: every one shows the same part of the picture in the same place, its
// crop covering the frame with the picture's proportions kept, a crop edge
// inside a pixel included, and a stored crop that reaches past the picture
// brought back inside alike.

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "export/fixed_layout/comic_book_epub_generator.h"
#include "export/fixed_layout/comic_book_pdf_generator.h"
#include "export/fixed_layout/fixed_layout_page_painter.h"
#include "studio/comic_book/canvas/comic_canvas_scene.h"
#include "studio/comic_book/canvas/comic_element_painter.h"
#include "tests/export/fixed_layout/comic_export_support.h"
#include "tests/studio/comic_book_canvas/comic_canvas_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/required_asset.h"

namespace qv::test {
namespace {

constexpr int kColumns = 8;
constexpr int kRows = 6;
const QString kArt = QStringLiteral("0b7e3a1c-2222-4f00-8c3b-0000000000aa");

// An 8 x 6 picture whose pixel (column, row) is coloured (32 column, 40 row,
// 128): the cell a drawn point shows reads back from its colour.
QImage cellPicture() {
  QImage picture(kColumns, kRows, QImage::Format_RGB32);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) picture.setPixel(column, row, qRgb(32 * column, 40 * row, 128));
  return picture;
}

QByteArray pngOf(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

struct Placement {
  const char* name;
  NormalizedCrop crop;  // as stored, perhaps reaching past the picture
  QRectF box;           // in page points, on a 477 x 738 page without bleed
  // Whether the drawn pixels can tell the spot: a crop narrower than a pixel shows one blended colour
  // that each renderer may take from either neighbour, so only its placement is compared.
  bool readPixels = true;
};

// How many sample points of `box` in `drawn` (offset to where the box lies)
// show another spot of the picture than the shared placement puts there. Every
// renderer smooths the enlarged picture linearly between pixel centres, so a
// point's colour tells where in the picture it lies to a fraction of a pixel;
// the outer half pixels, where nothing is blended, are left out.
int misplacedPoints(const QImage& drawn, QPointF boxInDrawn, const Placement& c, int* sampled) {
  const QRectF whole = placeFramedPicture(QSizeF(kColumns, kRows), c.crop, c.box, FramedPictureFit::cover);
  int wrong = 0;
  for (double y = c.box.top() + 3; y < c.box.bottom() - 3; y += 2) {
    for (double x = c.box.left() + 3; x < c.box.right() - 3; x += 2) {
      const double u = (std::floor(x) + 0.5 - whole.x()) / whole.width() * kColumns;
      const double v = (std::floor(y) + 0.5 - whole.y()) / whole.height() * kRows;
      if (u < 0.6 || u > kColumns - 0.6 || v < 0.6 || v > kRows - 0.6) continue;
      // Nor the half pixel inside the box's edges, where a renderer may keep
      // from blending in what it cut.
      const double inX = std::min(x - c.box.left(), c.box.right() - x) / whole.width() * kColumns;
      const double inY = std::min(y - c.box.top(), c.box.bottom() - y) / whole.height() * kRows;
      if (inX < 0.6 || inY < 0.6) continue;
      const QPoint at = (QPointF(std::floor(x), std::floor(y)) - c.box.topLeft() + boxInDrawn).toPoint();
      const QColor shown = drawn.pixelColor(at);
      ++*sampled;
      if (std::abs(shown.red() / 32.0 + 0.5 - u) > 0.2 || std::abs(shown.green() / 40.0 + 0.5 - v) > 0.2) {
        ++wrong;
      }
    }
  }
  return wrong;
}

ComicBookExportDocument pageWith(const Placement& c) {
  ComicBookExportDocument document = emptyComic();
  document.bleedPt = 0;
  document.safeMarginPt = 0;
  document.assets = {exportAsset(kArt, pngOf(cellPicture()), kColumns, kRows)};
  ComicBookExportElement art = artworkElement(QStringLiteral("art"), 0, kArt, c.box.x() / 477, c.box.y() / 738,
                                              c.box.width() / 477, c.box.height() / 738);
  art.cropX = c.crop.x, art.cropY = c.crop.y, art.cropWidth = c.crop.width, art.cropHeight = c.crop.height;
  document.pages.front().elements = {art};
  return document;
}

QImage canvasDrawing(const Placement& c) {
  const QImage picture = cellPicture();
  ComicElementPainter painter;
  painter.setArtworkSource([&](const QString&, QSize) -> std::optional<ComicArtworkImage> {
    return ComicArtworkImage{picture, false};
  });
  const QString payload = QStringLiteral(R"({"assetId":"a","crop":{"x":%1,"y":%2,"width":%3,"height":%4}})")
                              .arg(c.crop.x, 0, 'g', 17)
                              .arg(c.crop.y, 0, 'g', 17)
                              .arg(c.crop.width, 0, 'g', 17)
                              .arg(c.crop.height, 0, 'g', 17);
  const ComicBookPage page = comicPage(0);
  ComicSceneElement element;
  element.data = ComicElementData::fromRecord(
      comicElement(page, nullptr, "artwork", comicGeometry(0, 0, 1, 1), payload.toUtf8().constData()));
  element.parentSize = c.box.size();
  element.box = QRectF(QPointF(0, 0), c.box.size());
  QImage out(c.box.size().toSize() + QSize(1, 1), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  painter.paintElement(p, element, 1);
  return out;
}

// The frame box, in element pixels, the page markup's view box and "xMidYMid
// slice" place the whole picture at.
std::optional<QRectF> markupPlacement(const QString& page, const QSizeF& box) {
  static const QRegularExpression viewBox(QStringLiteral(
      R"re(viewBox="([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)" preserveAspectRatio="xMidYMid slice")re"));
  const QRegularExpressionMatch m = viewBox.match(page);
  if (!m.hasMatch()) return std::nullopt;
  const double vx = m.captured(1).toDouble(), vy = m.captured(2).toDouble();
  const double vw = m.captured(3).toDouble(), vh = m.captured(4).toDouble();
  const double scale = std::max(box.width() / vw, box.height() / vh);
  const double left = (box.width() - vw * scale) / 2 - vx * scale;
  const double top = (box.height() - vh * scale) / 2 - vy * scale;
  return QRectF(left, top, kColumns * scale, kRows * scale);
}

TEST(ComicArtworkPlacement, CanvasPrintPdfAndEbookShowTheSameCoveringCrop) {
  const bool tools = !QStandardPaths::findExecutable(QStringLiteral("pdftocairo")).isEmpty();
  QV_REQUIRE_INSTALLED(tools, "pdftocairo (poppler-utils)");
  QV_REQUIRE_INSTALLED(comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  const Placement cases[] = {
      {"whole picture, frame wider than it", {}, QRectF(60, 60, 300, 150)},
      {"whole picture, frame taller than it", {}, QRectF(100, 220, 120, 300)},
      {"crop edges inside pixels", {0.3, 0.1, 0.5, 0.6}, QRectF(40, 300, 200, 200)},
      {"crop on whole pixels, wide frame", {0.125, 0, 0.75, 1}, QRectF(200, 80, 240, 120)},
      // Crops the editor never writes, as another client or an old file may hold them: every renderer
      // keeps the crop's size and moves it back inside the picture, as the canvas has always done.
      {"crop past the right edge", {0.8, 0.1, 0.5, 0.7}, QRectF(60, 60, 200, 200)},
      {"crop past the bottom edge", {0.1, 0.7, 0.6, 0.6}, QRectF(60, 300, 240, 160)},
      {"crop past the left edge", {-0.3, 0, 0.6, 1}, QRectF(100, 100, 150, 250)},
      {"crop past the top edge", {0.2, -0.4, 0.5, 0.8}, QRectF(80, 400, 260, 180)},
      {"crop wholly beyond the picture", {1.5, 2, 0.4, 0.5}, QRectF(40, 80, 200, 200)},
      {"crop larger than the picture", {-0.2, -0.1, 1.6, 1.3}, QRectF(40, 80, 300, 150)},
      {"crop of zero width", {0.5, 0, 0, 1}, QRectF(60, 60, 120, 120), false},
      {"crop of negative size", {0.2, 0.3, -0.5, -1}, QRectF(60, 60, 120, 120), false},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.name);
    const ComicBookExportDocument document = pageWith(c);

    int sampled = 0;
    if (c.readPixels) {
      EXPECT_EQ(misplacedPoints(canvasDrawing(c), QPointF(0, 0), c, &sampled), 0) << "canvas";
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray pdf =
        qvtest::await(ComicBookPdfGenerator::generate(document, comicFontLoader(), false), std::chrono::seconds(60));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("page.pdf")), pdf));
    // Read through cairo: it smooths an enlarged picture between pixel centres
    // as the canvas does.
    runProcess(QStandardPaths::findExecutable(QStringLiteral("pdftocairo")),
               {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"), QStringLiteral("-png"),
                dir.filePath(QStringLiteral("page.pdf")), dir.filePath(QStringLiteral("page"))});
    const QImage printed(dir.filePath(QStringLiteral("page.png")));
    ASSERT_EQ(printed.size(), QSize(477, 738));
    if (c.readPixels) {
      EXPECT_EQ(misplacedPoints(printed, c.box.topLeft(), c, &sampled), 0) << "print PDF";
    }

    const ComicBookEpubAssets images = ComicBookEpubGenerator::_prepareAssets(document.assets);
    const FixedLayoutPagePainter preview(std::make_shared<const ComicBookExportDocument>(document), images);
    QImage ebook(477, 738, QImage::Format_RGB32);
    ebook.fill(Qt::white);
    QPainter onPage(&ebook);
    preview.paintPage(onPage, document.pages.front());
    onPage.end();
    if (c.readPixels) {
      EXPECT_EQ(misplacedPoints(ebook, c.box.topLeft(), c, &sampled), 0) << "e-book preview";
      EXPECT_GT(sampled, 300) << "enough points away from the cells' edges";
    }

    const std::optional<QRectF> markup =
        markupPlacement(ComicBookEpubGenerator::_pageXhtml(document, document.pages.front(), 0, images), c.box.size());
    ASSERT_TRUE(markup.has_value());
    const QRectF shared = placeFramedPicture(QSizeF(kColumns, kRows), c.crop, QRectF(QPointF(0, 0), c.box.size()),
                                             FramedPictureFit::cover);
    EXPECT_NEAR(markup->x(), shared.x(), 1e-6) << "e-book markup";
    EXPECT_NEAR(markup->y(), shared.y(), 1e-6);
    EXPECT_NEAR(markup->width(), shared.width(), 1e-6);
    EXPECT_NEAR(markup->height(), shared.height(), 1e-6);
  }
}

}  // namespace
}  // namespace qv::test
