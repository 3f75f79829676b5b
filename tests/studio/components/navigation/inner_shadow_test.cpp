/*
 * Checks the blur and the two shadow images by reading single pixels back. Most checks compare
 * pixels that mirror each other across the image, so they hold the direction and symmetry of the
 * shadow without fixing exact shades.
 */
#include "studio/components/navigation/inner_shadow.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {
int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }
}  // namespace

TEST(GaussianBlur, SpreadsAPointSymmetricallyAndKeepsItsWeight) {
  QImage dot(21, 21, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::transparent);
  // The point sits at the centre of the 21 by 21 image, so pixels 8 and 12 are each two away from
  // it.
  dot.setPixel(10, 10, qRgba(0, 0, 0, 255));
  const QImage blurred = gaussianBlur(dot, 2.0);
  EXPECT_LT(alphaAt(blurred, 10, 10), 255);
  EXPECT_GT(alphaAt(blurred, 10, 10), alphaAt(blurred, 12, 10));
  EXPECT_EQ(alphaAt(blurred, 8, 10), alphaAt(blurred, 12, 10));
  EXPECT_EQ(alphaAt(blurred, 10, 8), alphaAt(blurred, 10, 12));
  // A blur of 0 gives back the same image.
  EXPECT_EQ(gaussianBlur(dot, 0), dot);
}

TEST(InnerShadow, TransparentColourPaintsNothing) {
  EXPECT_TRUE(innerShadowImage(QSize(40, 40), {4, 4, 4, 4}, QColor(0, 0, 0, 0), 6, QPointF(0, 1.5)).isNull());
}

TEST(InnerShadow, ZeroOffsetShadowsAllSidesEvenlyAndNothingOutsideTheOutline) {
  const QImage image = innerShadowImage(QSize(60, 40), {12, 12, 12, 12}, QColor(0, 0, 0, 102), 6, QPointF(0, 0));
  ASSERT_EQ(image.size(), QSize(60, 40));
  EXPECT_GT(alphaAt(image, 30, 1), 0);
  // In a height of 40, rows 1 and 38 are each one pixel in from their edge, so equal alpha means
  // an even shadow.
  EXPECT_EQ(alphaAt(image, 30, 1), alphaAt(image, 30, 38));
  EXPECT_EQ(alphaAt(image, 1, 20), alphaAt(image, 58, 20));
  EXPECT_LT(alphaAt(image, 30, 20), alphaAt(image, 30, 1));  // lighter towards the centre
  EXPECT_EQ(alphaAt(image, 0, 0), 0);                        // outside the rounded corner
}

TEST(InnerShadow, OffsetDownDeepensTheTopEdge) {
  const QImage image = innerShadowImage(QSize(60, 40), {4, 4, 4, 4}, QColor(0, 0, 0, 102), 6, QPointF(0, 3));
  EXPECT_GT(alphaAt(image, 30, 1), alphaAt(image, 30, 38));
}

TEST(InnerShadowContainer, FillsTheBackgroundAndShadowsTheRightAndTopEdges) {
  const QColor background(20, 40, 80);
  // The offset of -6 across and 2 down moves the shadow's weight to the right and top edges.
  const QImage image =
      innerShadowContainerImage(QSize(200, 300), 0, background, QColor::fromRgba(0x77000000), 8, 2, QPointF(-6, 2));
  const QColor centre = image.pixelColor(100, 150);
  EXPECT_EQ(centre.alpha(), 255);
  const QColor right = image.pixelColor(198, 150);
  const QColor left = image.pixelColor(1, 150);
  // The background is opaque and the shadow black, so a deeper shadow shows as a lower blue value,
  // not as a higher alpha.
  EXPECT_LT(right.blue(), left.blue());  // darker on the right edge than on the left
  EXPECT_LT(image.pixelColor(100, 1).blue(), image.pixelColor(100, 298).blue());
}
