#include "studio/components/hairline_painter.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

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
    HairlinePainter layer;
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
  HairlinePainter layer;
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

// A curve whose control points all lie on one row (or one column) is drawn like any other.
TEST(HairlinePainter, DrawsLevelAndUprightCurves) {
  HairlinePainter layer;
  QImage image = blank();
  {
    QPainter p(&image);
    QPainterPath path;
    path.moveTo(2, 10.5);
    path.cubicTo(QPointF(20, 10.5), QPointF(30, 10.5), QPointF(50, 10.5));
    path.moveTo(55.5, 2);
    path.cubicTo(QPointF(55.5, 12), QPointF(55.5, 20), QPointF(55.5, 30));
    paintHairlinePath(p, path, QColor(255, 0, 0), layer);
  }
  EXPECT_EQ(qRed(image.pixel(30, 10)), 255);
  EXPECT_EQ(qRed(image.pixel(55, 20)), 255);
  EXPECT_EQ(qRed(image.pixel(30, 20)), 0);
}

// Filled rounded rectangles give each pixel the share of the shape the painter's own
// antialiased fill gives it, through scaled and translated views; marks of one batch composite
// as if drawn one after another.
TEST(HairlinePainter, FillsRoundedRectanglesAsThePainterDoes) {
  struct Case {
    QRectF rect;
    double radius;
    QTransform view;
  };
  const Case cases[] = {
      {QRectF(3.3, 4.7, 40.2, 25.6), 6, QTransform()},
      {QRectF(10, 10, 300, 200), 16, QTransform(0.13, 0, 0, 0.13, 1.37, 2.81)},
      {QRectF(-5, 2, 30, 12), 2, QTransform(1.5, 0, 0, 1.5, 0.25, 0.5)},  // cut by the edge
      {QRectF(20.25, 8.5, 9, 7), 0, QTransform()},                     // square corners
      {QRectF(2, 2, 50, 30), 40, QTransform()},                         // the radius capped
  };
  for (const Case& c : cases) {
    QImage ours = blank();
    {
      QPainter p(&ours);
      p.setTransform(c.view);
      HairlinePainter layer;
      layer.begin(p, qRgb(255, 0, 0));
      ASSERT_TRUE(layer.addRoundedRect(c.rect, c.radius, 255));
      layer.flush(p);
    }
    QImage theirs = blank();
    {
      QPainter p(&theirs);
      p.setRenderHint(QPainter::Antialiasing);
      p.setTransform(c.view);
      QPainterPath shape;
      shape.addRoundedRect(c.rect, c.radius, c.radius);
      p.fillPath(shape, Qt::red);
    }
    // Qt's own fill leaves the pixels wholly in or out alike and the straight edges within a level;
    // on the corners it falls short of each pixel's true share by up to a tenth, which the layer
    // does not. About the same ink overall.
    int oursTotal = 0, theirsTotal = 0;
    for (int y = 0; y < ours.height(); ++y) {
      for (int x = 0; x < ours.width(); ++x) {
        const int mine = qRed(ours.pixel(x, y)), reference = qRed(theirs.pixel(x, y));
        oursTotal += mine;
        theirsTotal += reference;
        EXPECT_LE(std::abs(mine - reference), reference == 0 || reference == 255 ? 2 : 32)
            << x << "," << y << " of " << c.rect.x() << "," << c.rect.y();
      }
    }
    EXPECT_NEAR(oursTotal, theirsTotal, theirsTotal * 0.015) << c.rect.x() << "," << c.rect.y();
  }

  // Two marks at 50 % over one another leave 75 %, as two translucent fills would.
  QImage image = blank();
  {
    QPainter p(&image);
    HairlinePainter layer;
    layer.begin(p, qRgb(255, 0, 0));
    layer.addRoundedRect(QRectF(0, 0, 30, 40), 0, 128);
    layer.addRoundedRect(QRectF(10, 0, 30, 40), 0, 128);
    EXPECT_EQ(layer.touched(), QRect(0, 0, 40, 40));
    layer.flush(p);
    EXPECT_TRUE(layer.touched().isEmpty());
  }
  EXPECT_NEAR(qRed(image.pixel(5, 20)), 128, 1);
  EXPECT_NEAR(qRed(image.pixel(20, 20)), 192, 1);
  EXPECT_EQ(qRed(image.pixel(50, 20)), 0);
  // Only a transform that scales and translates is taken.
  QPainter p(&image);
  p.rotate(10);
  HairlinePainter layer;
  layer.begin(p, qRgb(255, 0, 0));
  EXPECT_FALSE(layer.addRoundedRect(QRectF(0, 0, 10, 10), 2, 255));
}

}  // namespace
}  // namespace qv
