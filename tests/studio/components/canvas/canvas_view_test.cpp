/*
 * Checks the pan and zoom arithmetic of a view made of a scale and a translation, where a viewport
 * point is the canvas point times the scale plus the translation. The tests start from literal
 * numbers, derive another view by zooming, fitting, clamping or revealing, and compare the outcome
 * in viewport or canvas coordinates. Deriving a view yields a new value, so the cases share
 * nothing but the constants below.
 */
#include "studio/components/canvas/canvas_view.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

const QSizeF kViewport(1000, 800);
// Limits with a scale range, a fit cap and fit margins (padding in canvas units, inset in pixels).
CanvasLimits limits(double low, double high, double maxFit = 0, double padding = 0, double inset = 0) {
  // A maxFit of 0 leaves fitting uncapped: the point box in the fitting test still reaches its
  // high limit of 5.
  return CanvasLimits{low, high, maxFit, padding, inset};
}
const CanvasLimits kLimits = limits(0.1, 2.0);

// Zooming and fitting divide and multiply by the scale, so their points are compared with a
// tolerance, not exactly.
void expectNear(QPointF actual, QPointF expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

TEST(CanvasView, MapsBothWaysAndThroughItsTransform) {
  const CanvasView view{2, QPointF(10, -20)};
  EXPECT_EQ(view.toViewport(QPointF(5, 5)), QPointF(20, -10));
  EXPECT_EQ(view.toCanvas(QPointF(20, -10)), QPointF(5, 5));
  EXPECT_EQ(view.toViewport(QRectF(0, 0, 10, 5)), QRectF(10, -20, 20, 10));
  // The viewport's corners mapped back: (0 - 10) / 2 = -5 and (0 + 20) / 2 = 10, with the 100 by
  // 50 size halved.
  EXPECT_EQ(view.visibleArea(QSizeF(100, 50)), QRectF(-5, 10, 50, 25));
  EXPECT_EQ(view.transform().map(QPointF(5, 5)), QPointF(20, -10));
  EXPECT_EQ(CanvasView::fromTransform(view.transform()), view);
}

TEST(CanvasView, ZoomsAboutAnAnchorWithinTheLimits) {
  struct Case {
    const char* name;
    CanvasView start;
    QPointF anchor;
    double factor;
    double scale;
  };
  const Case cases[] = {
      {"in about the pointer", {1, QPointF(0, 0)}, QPointF(300, 200), 1.25, 1.25},
      {"out about a corner", {1, QPointF(-40, 60)}, QPointF(0, 0), 0.8, 0.8},
      {"clamped at the top", {1.9, QPointF(5, 5)}, QPointF(100, 100), 1.25, 2.0},
      {"clamped at the bottom", {0.12, QPointF(5, 5)}, QPointF(100, 100), 0.5, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CanvasView next = c.start.zoomedAbout(c.anchor, c.factor, kLimits);
    EXPECT_DOUBLE_EQ(next.scale, c.scale);
    expectNear(next.toCanvas(c.anchor), c.start.toCanvas(c.anchor));  // the point under the anchor stays
  }
  const CanvasView top{2.0, QPointF(3, 4)};
  EXPECT_EQ(top.zoomedAbout(QPointF(9, 9), 1.5, kLimits), top);  // nothing moves at the limit
  const CanvasView middle = CanvasView{1, QPointF()}.zoomedBy(2, kViewport, kLimits);
  expectNear(middle.toCanvas(QPointF(500, 400)), QPointF(500, 400));
  // At scale 1 the corner shows canvas point (-100, -50). Half the scale puts that point at (-50,
  // -25), so the translation must become (50, 25).
  const CanvasView corner = CanvasView{1, QPointF(100, 50)}.zoomedAtTopLeft(0.5, kLimits);
  EXPECT_EQ(corner, (CanvasView{0.5, QPointF(50, 25)}));  // the canvas point at the corner stays
}

TEST(CanvasView, FitsBoxesWithEachCanvasesMarginsAndCap) {
  const CanvasView fallback{1, QPointF(7, 7)};
  // With no boxes, or a viewport without area, there is no scale to work out, so the fallback
  // comes back as it was.
  EXPECT_EQ(CanvasView::fitting({}, kViewport, kLimits, fallback), fallback);
  EXPECT_EQ(CanvasView::fitting({QRectF(0, 0, 10, 10)}, QSizeF(0, 0), kLimits, fallback), fallback);

  struct Case {
    const char* name;
    CanvasLimits limits;
    std::vector<QRectF> boxes;
    double scale;
  };
  // Together the boxes span 1840 by 140, so the width decides the scale. Padding of 160 is added
  // once in total, not per side: 1000 / (1840 + 160). An inset of 160 is taken from the viewport
  // instead: (1000 - 160) / 1840.
  const std::vector<QRectF> wide{QRectF(0, 0, 100, 40), QRectF(1740, 100, 100, 40)};
  const Case cases[] = {
      {"padding in canvas units", limits(0.1, 2, 0, 160), wide, 1000.0 / 2000},
      {"inset in viewport pixels", limits(0.1, 5, 0, 0, 160), wide, 840.0 / 1840},
      {"a small box capped by the fit scale", limits(0.1, 2.5, 1.5),
       {QRectF(10, 10, 20, 20)}, 1.5},
      {"a point box counts one unit", limits(0.1, 5), {QRectF(50, 50, 0, 0)}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CanvasView fit = CanvasView::fitting(c.boxes, kViewport, c.limits, fallback);
    EXPECT_DOUBLE_EQ(fit.scale, c.scale);
    QRectF bounds = c.boxes.front();
    for (const QRectF& b : c.boxes) bounds |= b;
    expectNear(fit.toViewport(bounds.center()), QPointF(500, 400));
  }
  // The box's centre (125, 110) lands on the viewport's centre, and the scale of 0.5 is kept.
  const CanvasView on = CanvasView{0.5, QPointF()}.centredOn(QRectF(100, 100, 50, 20), kViewport);
  EXPECT_EQ(on.toViewport(QPointF(125, 110)), QPointF(500, 400));
}

TEST(CanvasView, ClampsThePanToTheReach) {
  const QRectF reach(-100, -100, 1200, 1200);  // a 1000-unit canvas with 100 units beyond each edge
  struct Case {
    const char* name;
    CanvasView view;
    bool centreSmall;
    QPointF translation;
  };
  // At scale 1 the x translation may run from 1000 - 1100 = -100 to 100. At 0.5 the reach is only
  // 600 pixels each way, so centring leaves (1000 - 600) / 2 = 200 before it, and its start at -50
  // pixels makes that 250.
  const Case cases[] = {
      {"inside stays", {1, QPointF(-50, -50)}, true, QPointF(-50, -50)},
      {"too far left", {1, QPointF(500, 0)}, true, QPointF(100, 0)},
      {"too far right", {1, QPointF(-5000, -5000)}, true, QPointF(1000 - 1100, 800 - 1100)},
      {"smaller than the viewport centres", {0.5, QPointF(0, 0)}, true, QPointF(250, 150)},
      {"smaller than the viewport keeps the start", {0.5, QPointF(0, 0)}, false, QPointF(50, 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(c.view.clampedPan(kViewport, reach, c.centreSmall).translation, c.translation);
  }
}

TEST(CanvasView, RevealsABoxWithTheSmallestPan) {
  const CanvasView view{1, QPointF()};
  EXPECT_EQ(view.revealing(QRectF(100, 100, 50, 50), kViewport, 20), view);
  // The margin of 20 counts: -60 + 80 = 20 on the left, and below 990 + 50 - 60 = 980, which is 20
  // short of the far edge.
  EXPECT_EQ(view.revealing(QRectF(-60, 100, 50, 50), kViewport, 20).translation, QPointF(80, 0));
  EXPECT_EQ(view.revealing(QRectF(990, 790, 50, 50), kViewport, 20).translation, QPointF(-60, -60));
  EXPECT_EQ(view.revealing(QRectF(300, 0, 2000, 50), kViewport, 20).translation.x(), -280);  // too wide: its start
}

}  // namespace
}  // namespace qv
