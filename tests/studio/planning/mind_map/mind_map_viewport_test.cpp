/*
 * Checks the view arithmetic behind a mind map on plain values, with no widget: zooming, fitting,
 * panning, link end points, text contrast and drawing detail. The tests share a 1000 by 800
 * viewport, whose middle is (500, 400), and a canvas whose centre is (2500, 2500). A viewport
 * point is the canvas point times the scale plus the translation, so the expected positions can be
 * worked out by hand.
 */
#include "studio/planning/mind_map/mind_map_viewport.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

const QSizeF kViewport(1000, 800);

TEST(MindMapViewport, CentresZoomsAboutTheMiddleAndClampsTheScale) {
  const MindMapView start = MindMapView::centred(kViewport);
  EXPECT_EQ(start, (MindMapView{1, QPointF(-2000, -2100)}));
  const QPointF middle(500, 400);
  const MindMapView in = start.zoomedBy(1.25, kViewport);
  EXPECT_DOUBLE_EQ(in.scale, 1.25);
  EXPECT_NEAR(in.toCanvas(middle).x(), 2500, 1e-9);
  EXPECT_NEAR(in.toCanvas(middle).y(), 2500, 1e-9);

  // At either limit the whole view must come back equal, translation included, so a zoom that
  // cannot change the scale does not shift the map. From 1.9 the step gives 2.375, which is cut to
  // 2.
  const MindMapView top{2.0, QPointF(3, 4)}, bottom{0.1, QPointF(5, 6)};
  EXPECT_EQ(top.zoomedBy(1.25, kViewport), top);
  EXPECT_EQ(bottom.zoomedBy(0.8, kViewport), bottom);
  EXPECT_DOUBLE_EQ((MindMapView{1.9, {}}.zoomedBy(1.25, kViewport).scale), 2.0);
}

TEST(MindMapViewport, FitsBoxesWithAMargin) {
  EXPECT_EQ(MindMapView::fitting({}, kViewport), MindMapView::centred(kViewport));
  const MindMapView small = MindMapView::fitting({QRectF(2500, 2500, 100, 40)}, kViewport);
  EXPECT_DOUBLE_EQ(small.scale, 2.0);  // clamped, not 1000 / 260
  // The boxes span 1840 by 140 units and get 80 units of margin on each side. Width allows 1000 /
  // 2000 = 0.5 and height 800 / 300, about 2.67; the smaller one wins, so both boxes stay in view.
  const MindMapView wide = MindMapView::fitting({QRectF(0, 0, 100, 40), QRectF(1740, 100, 100, 40)}, kViewport);
  EXPECT_DOUBLE_EQ(wide.scale, 1000.0 / (1840 + 160));
  EXPECT_EQ(wide.toViewport(QPointF(920, 70)), QPointF(500, 400));
  const MindMapView on = MindMapView{0.5, QPointF()}.centredOn(QRectF(100, 100, 50, 20), kViewport);
  EXPECT_EQ(on.toViewport(QPointF(125, 110)), QPointF(500, 400));
}

TEST(MindMapViewport, EdgePointsLeaveTheBoxTowardsTheOtherCentre) {
  const QRectF box(0, 0, 100, 40);
  EXPECT_EQ(mindMapEdgePoint(box, QPointF(50, 20)), QPointF(50, 20));  // same centre
  EXPECT_EQ(mindMapEdgePoint(box, QPointF(250, 20)), QPointF(100, 20));
  EXPECT_EQ(mindMapEdgePoint(box, QPointF(50, -200)), QPointF(50, 0));
  // From the centre (50, 20) the way to (150, 120) is (100, 100). The right side is reached after
  // 50 / 100 of it and the bottom after 20 / 100, so the line leaves at the bottom, at (50 + 20,
  // 20 + 20).
  EXPECT_EQ(mindMapEdgePoint(box, QPointF(150, 120)), QPointF(70, 40));
}

TEST(MindMapViewport, DarkFillsTakeWhiteText) {
  struct Case {
    QRgb fill;
    bool dark;
  };
  const Case cases[] = {{0xFF0E1022, true}, {0xFF8A4A4A, true},  {0xFF6F8A7A, true},
                        {0xFFC89D4A, false}, {0xFF9698B4, true}, {0xFFFFFFFF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    EXPECT_EQ(mindMapFillIsDark(QColor::fromRgba(c.fill)), c.dark);
  }
}

TEST(MindMapViewport, PanningShowsAtMostTwoThousandUnitsBeyondTheCanvas) {
  const MindMapView far{1, QPointF(5000, -9000)};
  const MindMapView kept = far.clampedPan(kViewport);
  EXPECT_EQ(kept.translation, QPointF(2000, 800 - 7000));
}

// At scale 1 and above a frame draws everything as it is; each simplification starts only where
// what it changes is under a pixel (or its glyphs under 3 pixels).
TEST(MindMapViewport, SimplifiesOnlyWhatFallsUnderAPixel) {
  struct Case {
    double scale;
    // The flags differ in sense: the first two switch on as the scale drops, the other four start
    // on and switch off.
    bool pixelGrid, hairlineLinks, plainShadows, smoothBoxes, nodeText, badgeText;
  };
  for (const Case& c : {Case{2.0, false, false, true, true, true, true}, Case{1.0, false, false, true, true, true, true},
                        Case{0.5, true, false, true, true, true, true}, Case{0.375, true, true, false, true, true, true},
                        Case{0.3, true, true, false, false, true, true}, Case{0.26, true, true, false, false, true, false},
                        Case{0.1, true, true, false, false, false, false}}) {
    const MindMapDetail d = mindMapDetailAt(c.scale);
    EXPECT_EQ(d.pixelGrid, c.pixelGrid) << c.scale;
    EXPECT_EQ(d.hairlineLinks, c.hairlineLinks) << c.scale;
    EXPECT_EQ(d.plainShadows, c.plainShadows) << c.scale;
    EXPECT_EQ(d.smoothBoxes, c.smoothBoxes) << c.scale;
    EXPECT_EQ(d.nodeText, c.nodeText) << c.scale;
    EXPECT_EQ(d.badgeText, c.badgeText) << c.scale;
  }
  EXPECT_DOUBLE_EQ(mindMapDetailAt(0.25).linkCoverage, 0.5);
  EXPECT_DOUBLE_EQ(mindMapDetailAt(0.25).gridCoverage, 0.25);
}

}  // namespace
}  // namespace qv
