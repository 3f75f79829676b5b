/*
 * Checks the limits at which details change with the zoom, by trying values on and just below each
 * limit, where size times scale gives the size on screen.
 */
#include "studio/components/canvas/canvas_detail.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(CanvasDetail, DrawsWhatAScaleCanShow) {
  struct Case {
    double width, scale;
    CanvasStroke stroke;
  };
  // A width of 2 at scale 0.5 is exactly 1 pixel and stays {false, 1}; at 0.25 it is 0.5 pixel and
  // becomes {true, 0.5}.
  const Case strokes[] = {
      {2, 1, {false, 1}}, {2, 0.5, {false, 1}}, {2, 0.25, {true, 0.5}}, {1, 0.1, {true, 0.1}},
  };
  for (const Case& c : strokes) {
    SCOPED_TRACE(testing::Message() << c.width << " at " << c.scale);
    EXPECT_EQ(canvas_detail::stroke(c.width, c.scale), c.stroke);
  }
  // The limits themselves still count: 16 * 3 / 16 and 8 * 0.375 are both 3 pixels, and 2 * 0.5 is
  // 1.
  EXPECT_TRUE(canvas_detail::readable(16, 3.0 / 16));
  EXPECT_FALSE(canvas_detail::readable(16, 2.9 / 16));
  EXPECT_TRUE(canvas_detail::smoothCorners(8, 0.375));
  EXPECT_FALSE(canvas_detail::smoothCorners(8, 0.37));
  EXPECT_TRUE(canvas_detail::offsetShows(2, 0.5));
  EXPECT_FALSE(canvas_detail::offsetShows(2, 0.49));
}

}  // namespace
}  // namespace qv
