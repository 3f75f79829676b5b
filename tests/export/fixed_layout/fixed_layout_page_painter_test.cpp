// The e-book preview's painted pages: the page colour, artwork covering its panel, borders, the
// clockwise turn, balloons, captions and the digital cover.

#include "export/fixed_layout/fixed_layout_page_painter.h"

#include "tests/export/fixed_layout/comic_export_support.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

namespace qv {
namespace {

QImage painted(const ComicBookExportDocument& document, int page) {
  const ComicBookEpubAssets images = ComicBookEpubGenerator::_prepareAssets(document.assets);
  const FixedLayoutPagePainter painter(std::make_shared<const ComicBookExportDocument>(document), images);
  QImage image(int(document.trimWidthPt), int(document.trimHeightPt), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  QPainter canvas(&image);
  if (page < 0) painter.paintCover(canvas);
  else painter.paintPage(canvas, document.pages[std::size_t(page)]);
  canvas.end();
  return image;
}

TEST(FixedLayoutPagePainterTest, PaintsPanelsArtworkAndTheClockwiseTurn) {
  const QImage page = painted(test::sampleComic(), 0);
  EXPECT_EQ(page.pixelColor(2, 2).name(), QStringLiteral("#fff6e0"));
  const QColor art = page.pixelColor(60, 200);  // the JPEG covering the wide panel
  EXPECT_NEAR(art.red(), 30, 4);
  EXPECT_NEAR(art.blue(), 150, 4);
  EXPECT_LT(test::darkestAround(page, 238, 38), 60);  // the wide panel's top border
  // A point of the turned panel's top edge 100 points right of its centre, turned clockwise.
  EXPECT_LT(test::darkestAround(page, 359, 425), 80);
  EXPECT_GT(test::darkestAround(page, 314, 390), 150);
  // The caption's fill and the speech balloon's white body over the artwork.
  EXPECT_EQ(page.pixelColor(200, 362).name(), QStringLiteral("#fff2a8"));
  EXPECT_EQ(page.pixelColor(int(0.06 * 477 + 0.71 * 0.88 * 477), int(0.05 * 738 + 0.15 * 0.42 * 738)).name(),
            QStringLiteral("#ffffff"));
}

TEST(FixedLayoutPagePainterTest, CutsArtworkToItsCropAndPaintsTheCover) {
  ComicBookExportDocument document = test::sampleComic();
  // The right half of a picture whose left half is red and right half green fills the box green.
  QImage halves(40, 20, QImage::Format_RGB32);
  halves.fill(Qt::red);
  QPainter(&halves).fillRect(20, 0, 20, 20, Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  halves.save(&buffer, "PNG");
  document.assets[1].bytes = bytes;
  document.pages[1].elements[0].cropX = 0.5;
  document.pages[1].elements[0].cropWidth = 0.5;
  const QImage page = painted(document, 1);
  const QRect box(int(0.1 * 477), int(0.1 * 738), int(0.8 * 477), int(0.45 * 738));
  for (const QPoint at : {box.topLeft() + QPoint(3, 3), box.center(), box.bottomRight() - QPoint(3, 3)}) {
    EXPECT_EQ(page.pixelColor(at).name(), QStringLiteral("#00ff00")) << at.x() << "," << at.y();
  }
  EXPECT_EQ(page.pixelColor(box.left() - 3, box.center().y()).name(), QStringLiteral("#ffffff"));

  const QImage cover = painted(document, -1);
  EXPECT_EQ(cover.pixelColor(240, 370).name(), QStringLiteral("#5a1450"));
  document.coverAssetId.reset();
  EXPECT_FALSE(FixedLayoutPagePainter(std::make_shared<const ComicBookExportDocument>(document),
                                      ComicBookEpubGenerator::_prepareAssets(document.assets))
                   .hasCover());
}

}  // namespace
}  // namespace qv
