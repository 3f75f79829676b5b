/*
 * Checks that a backdrop which reuses its last image shows the same pixels as one drawn from
 * nothing. One backdrop goes through a row of views, and each result is compared with a new
 * backdrop given the same view and key. The counters then tell which way was taken, since the
 * pixels alone cannot.
 */
#include "studio/components/canvas/canvas_backdrop.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace qv {
namespace {

// A grid line every 40 units, one unit wide.
void grid(QPainter& p, const QRectF& area) {
  p.setPen(QPen(Qt::white, 1));
  // Starts at the multiple of 40 at or before the left edge, for example -40 for an edge at -13.
  // The lines thus keep their places whichever part is asked for, and a strip joins up with the
  // moved image.
  for (double x = std::floor(area.left() / 40) * 40; x <= area.right(); x += 40) {
    p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
  }
  for (double y = std::floor(area.top() / 40) * 40; y <= area.bottom(); y += 40) {
    p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
  }
}

QImage frame(CanvasBackdrop& backdrop, const CanvasView& view, quint64 key = 0) {
  QImage image(320, 200, QImage::Format_RGB32);
  // Red occurs in neither the background nor the grid, so a spot left unpainted shows in the
  // comparison.
  image.fill(Qt::red);
  QPainter p(&image);
  backdrop.paint(p, view, QSizeF(320, 200), Qt::darkBlue, key, grid);
  return image;
}

TEST(CanvasBackdrop, APanByWholePixelsMovesTheImageAndDrawsTheStrips) {
  CanvasBackdrop cached;
  frame(cached, CanvasView{1.5, QPointF(3, 7)});
  const struct {
    const char* name;
    CanvasView view;
    quint64 key;
    // Both counts run on from the first frame above, which is the one full draw. Each view is
    // measured against the one before: from (3, 7) to (20, -5) is 17 and -12 whole pixels, so the
    // image is moved. From -13 to 900 is 913 pixels, more than the width of 320, so nothing can be
    // reused.
    int fullDraws, scrolls;
  } steps[] = {
      {"the same view draws nothing", {1.5, QPointF(3, 7)}, 0, 1, 0},
      {"a pan right and up", {1.5, QPointF(20, -5)}, 0, 1, 1},
      {"a pan left and down", {1.5, QPointF(-13, 30)}, 0, 1, 2},
      {"a pan further than the viewport", {1.5, QPointF(900, 30)}, 0, 2, 2},
      {"a fraction of a pixel", {1.5, QPointF(900.5, 30)}, 0, 3, 2},
      {"a zoom", {2, QPointF(900.5, 30)}, 0, 4, 2},
      {"a new grid key", {2, QPointF(900.5, 30)}, 1, 5, 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const QImage shown = frame(cached, step.view, step.key);
    CanvasBackdrop fresh;
    EXPECT_EQ(shown, frame(fresh, step.view, step.key));  // the same pixels as a backdrop drawn anew
    EXPECT_EQ(cached.fullDraws(), step.fullDraws);
    EXPECT_EQ(cached.scrolls(), step.scrolls);
  }
}

}  // namespace
}  // namespace qv
