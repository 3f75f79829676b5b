/*
 * Tests the research board's painters in two ways. The geometry they hand out as paths and lines
 * is compared exactly, then most of them paint onto a small black image whose pixels are sampled.
 * On black, a sampled channel equals the colour's value times its opacity, so one number checks
 * both. Samples on a stroke go through a tolerant lookup, while samples that must stay empty are
 * read exactly.
 */
#include "studio/planning/research_board/board_painters.h"

#include "studio/components/hairline_painter.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

namespace qv {
namespace {

// At the default size the centre lies at (50, 25) from the given corner; the expected curves below
// are built on that.
CanvasElement box(const char* id, QPointF at, QSizeF size = {100, 50}) {
  return CanvasElement(QString::fromLatin1(id), ElementType::text, at, size);
}

// The stored colour is pure red, which no test passes as the primary colour for connections, so
// any red on the image would show that the painter had used it.
CanvasConnection join(const char* from, const char* to) {
  return CanvasConnection{QStringLiteral("c"), QString::fromLatin1(from), QString::fromLatin1(to), QStringLiteral("lead"),
                          0xFFFF0000u};
}

// A new QImage has undefined contents, so the fill is needed before anything is blended onto it or
// compared with black.
QImage canvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  return image;
}

// The strongest value of one channel around a pixel (within one pixel either way), so a check does
// not depend on which side of a mathematical line an aliased stroke lands.
int around(const QImage& image, int x, int y, int (QColor::*channel)() const) {
  int best = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      // Neighbours outside the image are skipped, which allows samples in the first and last rows
      // and columns.
      if (!image.rect().contains(x + dx, y + dy)) continue;
      best = std::max(best, (image.pixelColor(x + dx, y + dy).*channel)());
    }
  return best;
}

// The cubic segments of a path: start, two control points, end.
std::vector<std::array<QPointF, 4>> curves(const QPainterPath& path) {
  std::vector<std::array<QPointF, 4>> out;
  for (int i = 0; i < path.elementCount(); ++i) {
    // QPainterPath stores a cubic as one CurveToElement holding the first control point, followed
    // by two data elements for the second control point and the end. The start is the element
    // before. Testing the type passes over the data elements, so each curve is taken once.
    if (path.elementAt(i).type != QPainterPath::CurveToElement) continue;
    out.push_back({QPointF(path.elementAt(i - 1)), QPointF(path.elementAt(i)), QPointF(path.elementAt(i + 1)),
                   QPointF(path.elementAt(i + 2))});
  }
  return out;
}

TEST(BoardPainters, ConnectionsRunCentreToCentreAndSkipMissingEnds) {
  const std::vector<CanvasElement> elements{box("a", {0, 0}), box("b", {300, 0}), box("c", {0, 400}),
                                            box("d", {500, 200})};
  // Two of the five name an element that does not exist, which leaves three curves in the order of
  // the list. Control points sit at the middle x: from c at (50, 425) to d at (550, 225) that is
  // 300, giving (300, 425) and (300, 225).
  const std::vector<CanvasConnection> connections{join("a", "b"), join("a", "gone"), join("a", "c"), join("gone", "d"),
                                                  join("c", "d")};
  const ConnectionPainter painter(elements, connections, std::nullopt, QPointF(1, 1), Qt::white);
  using Curve = std::array<QPointF, 4>;
  // Same height: a straight horizontal line. Same x: a straight vertical one. Else an S that leaves
  // and arrives horizontally.
  EXPECT_EQ(curves(painter.connectionsPath()),
            (std::vector<Curve>{{QPointF(50, 25), QPointF(200, 25), QPointF(200, 25), QPointF(350, 25)},
                                {QPointF(50, 25), QPointF(50, 25), QPointF(50, 425), QPointF(50, 425)},
                                {QPointF(50, 425), QPointF(300, 425), QPointF(300, 225), QPointF(550, 225)}}));
  EXPECT_FALSE(painter.pendingPath());  // no start element chosen
}

TEST(BoardPainters, TheConnectionBeingDrawnNeedsAStartElementAndAPointer) {
  const std::vector<CanvasElement> elements{box("a", {0, 0})};
  const std::vector<CanvasConnection> none;
  // The far end is the pointer itself and no element's centre: from (50, 25) to (250, 125) the
  // middle x is 150.
  EXPECT_EQ(curves(*ConnectionPainter(elements, none, QStringLiteral("a"), QPointF(250, 125), Qt::white).pendingPath()),
            (std::vector<std::array<QPointF, 4>>{
                {QPointF(50, 25), QPointF(150, 25), QPointF(150, 125), QPointF(250, 125)}}));
  EXPECT_FALSE(ConnectionPainter(elements, none, QStringLiteral("gone"), QPointF(1, 1), Qt::white).pendingPath());
  EXPECT_FALSE(ConnectionPainter(elements, none, QStringLiteral("a"), std::nullopt, Qt::white).pendingPath());
}

TEST(BoardPainters, ConnectionsAreDrawnInThePrimaryColourAndTheNewOneInBlue) {
  const std::vector<CanvasElement> elements{box("a", {0, 0}, {20, 20}), box("b", {180, 0}, {20, 20}),
                                            box("c", {0, 80}, {20, 20})};
  const std::vector<CanvasConnection> connections{join("a", "b")};
  QImage image = canvas(200, 120);
  {
    // The painter lives in its own block so that it has finished with the image before the pixels
    // are read.
    QPainter p(&image);
    ConnectionPainter(elements, connections, QStringLiteral("c"), QPointF(190, 90), QColor(0, 255, 0)).paint(p);
  }
  // The stored connection along y = 10: green at 40 % over black, never the connection's own red.
  EXPECT_NEAR(around(image, 100, 10, &QColor::green), 102, 3);
  EXPECT_EQ(around(image, 100, 10, &QColor::red), 0);
  // The one being drawn along y = 90: 0xFF2196F3 at 50 %.
  EXPECT_NEAR(around(image, 15, 90, &QColor::blue), 0xF3 / 2, 3);
  EXPECT_NEAR(around(image, 15, 90, &QColor::red), 0x21 / 2, 3);
  // Halfway between the two lines at y = 10 and y = 90 nothing may be painted.
  EXPECT_EQ(image.pixelColor(100, 50), QColor(Qt::black));
}

// Far out, the stored connections go through the hairline layer: one pixel wide with the ink of
// their 2-unit stroke, close to where and how much the painter's own stroke puts down, level ones
// included.
TEST(BoardPainters, FarOutConnectionsLeaveTheInkOfTheirStroke) {
  const std::vector<CanvasElement> elements{box("a", {0, 0}), box("b", {1500, 0}), box("c", {300, 900}),
                                            box("d", {2200, 500})};
  const std::vector<CanvasConnection> connections{join("a", "b"), join("a", "d"), join("c", "b"), join("c", "d")};
  // At this scale the 2-unit stroke is 0.24 pixels wide, so its ink shows as faint coverage rather
  // than as full pixels.
  const QTransform view(0.12, 0, 0, 0.12, 3.3, 5.6);
  const auto draw = [&](HairlinePainter* layer) {
    QImage image = canvas(300, 140);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(view);
    // With a layer the stored connections go through it; with null the painter strokes them
    // itself, which gives the image to compare with.
    ConnectionPainter(elements, connections, std::nullopt, std::nullopt, QColor(0, 255, 0)).paint(p, layer);
    return image;
  };
  HairlinePainter layer;
  const QImage ours = draw(&layer), theirs = draw(nullptr);
  long oursInk = 0, theirsInk = 0;
  for (int y = 0; y < ours.height(); ++y) {
    for (int x = 0; x < ours.width(); ++x) {
      oursInk += qGreen(ours.pixel(x, y));
      theirsInk += qGreen(theirs.pixel(x, y));
      // Place and amount are checked separately. Each pixel with more than a trace of green needs
      // ink within one pixel in the other image, and the two sums may differ by 15 %. The sum is
      // what notices a line that is missing, since this loop looks only at pixels the layer did
      // paint.
      if (qGreen(ours.pixel(x, y)) > 2) {
        EXPECT_GT(around(theirs, x, y, &QColor::green), 0) << x << "," << y;
      }
    }
  }
  EXPECT_NEAR(double(oursInk), double(theirsInk), theirsInk * 0.15);
  // The middle of a–b is (800, 25) on the board, which the view maps to 99.3 and 8.6, so pixel
  // (99, 8) is sampled.
  EXPECT_GT(around(ours, int(0.12 * 800 + 3.3), int(0.12 * 25 + 5.6), &QColor::green), 0);  // the level a–b
}

TEST(BoardPainters, GridLinesEveryFiftyUnitsOnlyWhereExposed) {
  // The exposed area runs from (30, 60) to (130, 105). The multiples of 50 inside it are y = 100
  // and x = 50 and 100, and each line is cut to that area. Horizontal lines come first.
  const auto lines = BoardGridPainter::lines(QSizeF(40000, 40000), QRectF(30, 60, 100, 45));
  EXPECT_EQ(lines, (std::vector<QLineF>{QLineF(30, 100, 130, 100), QLineF(50, 60, 50, 105), QLineF(100, 60, 100, 105)}));
  // From 0 to 40000 there are 801 multiples of 50 each way, so 1600 lines mean that one border
  // line per direction is left out.
  EXPECT_EQ(BoardGridPainter::lines(QSizeF(40000, 40000), QRectF(0, 0, 40000, 40000)).size(), 1600u);
  EXPECT_TRUE(BoardGridPainter::lines(QSizeF(100, 100), QRectF(200, 200, 10, 10)).empty());

  QImage image = canvas(120, 120);
  {
    QPainter p(&image);
    BoardGridPainter::paint(p, QSizeF(120, 120), QRectF(0, 0, 120, 120));
  }
  EXPECT_NEAR(around(image, 25, 50, &QColor::red), 13, 2);  // white at 5 %
  EXPECT_NEAR(around(image, 100, 25, &QColor::red), 13, 2);
  EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::black));
}

TEST(BoardPainters, GuidesCrossTheWholeSurface) {
  const std::vector<AlignmentGuide> guides{{true, 250}, {false, 40}};
  // Width and height differ here, so a guide that ran along the wrong one would fail.
  EXPECT_EQ(GuidePainter::lines(guides, QSizeF(40000, 30000)),
            (std::vector<QLineF>{QLineF(250, 0, 250, 30000), QLineF(0, 40, 40000, 40)}));
  QImage image = canvas(300, 100);
  {
    QPainter p(&image);
    GuidePainter::paint(p, {{true, 250}}, QSizeF(300, 100));
  }
  EXPECT_GT(around(image, 250, 0, &QColor::red), 100);
  EXPECT_GT(around(image, 250, 99, &QColor::red), 100);
  EXPECT_EQ(image.pixelColor(200, 50), QColor(Qt::black));
}

TEST(BoardPainters, MarqueeIsFilledThenOutlined) {
  QImage image = canvas(100, 100);
  {
    QPainter p(&image);
    MarqueePainter::paint(p, QRectF(10, 10, 60, 60));
  }
  // The fill is 0xF7 at an opacity of 0x33 out of 255, about 49 over black. The sample is the
  // middle of the marquee, well away from the border.
  EXPECT_NEAR(image.pixelColor(40, 40).blue(), 0xF7 * 0x33 / 255, 2);  // the fill
  EXPECT_GT(around(image, 10, 40, &QColor::blue), 200);                    // the border
  EXPECT_EQ(image.pixelColor(90, 90), QColor(Qt::black));
}

TEST(BoardPainters, LineAndArrowShapes) {
  EXPECT_EQ(ShapeLinePainter::lines(QSizeF(200, 24), false), (std::vector<QLineF>{QLineF(0, 12, 200, 12)}));
  // The shaft runs at half the height. The two head strokes start at the tip (200, 12) and go back
  // 10 and out 6 to either side.
  EXPECT_EQ(ShapeLinePainter::lines(QSizeF(200, 24), true),
            (std::vector<QLineF>{QLineF(0, 12, 200, 12), QLineF(200, 12, 190, 6), QLineF(200, 12, 190, 18)}));
  QImage image = canvas(200, 24);
  {
    QPainter p(&image);
    ShapeLinePainter::paint(p, QSizeF(200, 24), QColor(255, 0, 0), true);
  }
  EXPECT_EQ(around(image, 100, 12, &QColor::red), 255);
  EXPECT_EQ(image.pixelColor(100, 3), QColor(Qt::black));
}

TEST(BoardPainters, OvalIsInscribed) {
  // The bounds are those of the bare path, without the width of the pen.
  EXPECT_EQ(ShapeOvalPainter::path(QSizeF(160, 120)).boundingRect(), QRectF(0, 0, 160, 120));
  QImage image = canvas(160, 120);
  {
    QPainter p(&image);
    ShapeOvalPainter::paint(p, QSizeF(160, 120), QColor(0, 0, 255));
  }
  EXPECT_GT(around(image, 80, 0, &QColor::blue), 100);  // top of the ellipse
  EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black));  // the corner stays empty
  EXPECT_EQ(image.pixelColor(80, 60), QColor(Qt::black));  // not filled
}

}  // namespace
}  // namespace qv
