#include "studio/components/hairline_painter.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace qv {
namespace {

QImage blank() {
  QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  return image;
}

// Total light of the red channel in one column or row: a one-pixel line adds about 255 across it.
int columnRed(const QImage& image, int x) {
  int sum = 0;
  for (int y = 0; y < image.height(); ++y) sum += qRed(image.pixel(x, y));
  return sum;
}
int rowRed(const QImage& image, int y) {
  int sum = 0;
  for (int x = 0; x < image.width(); ++x) sum += qRed(image.pixel(x, y));
  return sum;
}

// Lines and curves in scaled and translated views land where the painter's own stroke does, with
// the same amount of ink, and nothing is drawn away from them.
TEST(HairlinePainter, LightsThePixelsOfTheStrokeThroughTheTransform) {
  QPainterPath path;
  path.moveTo(2, 3);
  path.lineTo(24, 3);       // shallow
  path.moveTo(4, 4);
  path.lineTo(6, 17);       // steep
  path.moveTo(2, 2);
  path.cubicTo(QPointF(10, 2), QPointF(10, 12), QPointF(26, 12));
  for (const QTransform& view : {QTransform(), QTransform::fromScale(2, 2), QTransform(1.5, 0, 0, 1.5, -3.25, 2.5)}) {
    QImage ours = blank();
    QImage layer;
    {
      QPainter p(&ours);
      p.setTransform(view);
      paintHairlinePath(p, path, Qt::red, layer);
    }
    QImage theirs = blank();
    {
      QPainter p(&theirs);
      p.setRenderHint(QPainter::Antialiasing);
      p.setTransform(view);
      p.setPen(QPen(Qt::red, 0));
      p.drawPath(path);
    }
    // Only near the stroke: every lit pixel has a lit pixel of the reference within one pixel.
    for (int y = 0; y < ours.height(); ++y) {
      for (int x = 0; x < ours.width(); ++x) {
        if (qRed(ours.pixel(x, y)) < 40) continue;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy) {
          for (int dx = -1; dx <= 1 && !near; ++dx) {
            const QPoint at(x + dx, y + dy);
            near = theirs.rect().contains(at) && qRed(theirs.pixel(at)) > 0;
          }
        }
        EXPECT_TRUE(near) << "pixel " << x << "," << y << " in view " << view.m11();
      }
    }
    // About the same ink overall (the ends and joins may differ by a pixel or so each).
    int oursTotal = 0, theirsTotal = 0;
    for (int x = 0; x < ours.width(); ++x) {
      oursTotal += columnRed(ours, x);
      theirsTotal += columnRed(theirs, x);
    }
    EXPECT_NEAR(oursTotal, theirsTotal, theirsTotal * 0.12) << "view " << view.m11();
  }
}

// A horizontal line at a pixel centre fills that row; between two rows it splits its ink; and a
// translucent colour composites over what is there.
TEST(HairlinePainter, SplitsInkBetweenPixelsAndKeepsTranslucency) {
  QImage layer;
  QImage image = blank();
  {
    QPainter p(&image);
    QPainterPath path;
    path.moveTo(0, 10.5);
    path.lineTo(60, 10.5);
    path.moveTo(0, 21);
    path.lineTo(60, 21);
    path.moveTo(0, 30.5);
    path.lineTo(60, 30.5);
    paintHairlinePath(p, path, QColor(255, 0, 0), layer);
  }
  EXPECT_EQ(qRed(image.pixel(30, 10)), 255);
  EXPECT_EQ(qRed(image.pixel(30, 9)), 0);
  EXPECT_EQ(qRed(image.pixel(30, 11)), 0);
  EXPECT_NEAR(qRed(image.pixel(30, 20)), 128, 1);
  EXPECT_NEAR(qRed(image.pixel(30, 21)), 128, 1);
  EXPECT_NEAR(rowRed(image, 20) + rowRed(image, 21), 60 * 255, 60);

  QImage faint = blank();
  {
    QPainter p(&faint);
    QPainterPath path;
    path.moveTo(0, 10.5);
    path.lineTo(60, 10.5);
    paintHairlinePath(p, path, QColor(255, 0, 0, 64), layer);
  }
  EXPECT_NEAR(qRed(faint.pixel(30, 10)), 64, 1);
  EXPECT_EQ(faint.pixel(30, 20), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace qv
