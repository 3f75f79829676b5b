#include "studio/components/canvas/canvas_box_index.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

TEST(CanvasBoxIndex, FindsTheTopmostFirstByLayerThenByOrder) {
  CanvasBoxIndex index(100);
  index.insert(0, QRectF(0, 0, 200, 200));            // a big card below
  index.insert(1, QRectF(50, 50, 40, 40));            // a small one on it
  index.insert(2, QRectF(60, 60, 10, 10), -1);        // a lower layer, inserted later
  index.insert(3, QRectF(-5000, -5000, 10000, 10000), -2);  // a frame over many cells
  EXPECT_EQ(index.at(QPointF(65, 65)), (std::vector<int>{1, 0, 2, 3}));
  EXPECT_EQ(index.topmostAt(QPointF(150, 150)), 0);
  EXPECT_EQ(index.topmostAt(QPointF(4000, 4000)), 3);
  EXPECT_EQ(index.topmostAt(QPointF(6000, 0)), -1);
  EXPECT_EQ(index.topmostAt(QPointF(203, 100), 4), 0);  // within the slop of an edge
  EXPECT_EQ(index.box(1), QRectF(50, 50, 40, 40));
  EXPECT_TRUE(index.box(9).isNull());
}

TEST(CanvasBoxIndex, CullsInPaintOrder) {
  CanvasBoxIndex index(100);
  index.insert(7, QRectF(0, 0, 10, 10));
  index.insert(8, QRectF(500, 500, 10, 10));
  index.insert(9, QRectF(-20, -20, 600, 30), -1);
  EXPECT_EQ(index.intersecting(QRectF(-5, -5, 20, 20)), (std::vector<int>{9, 7}));
  EXPECT_EQ(index.intersecting(QRectF(400, 400, 200, 200)), (std::vector<int>{8}));
  EXPECT_EQ(index.intersecting(QRectF(-1e6, -1e6, 2e6, 2e6)), (std::vector<int>{9, 7, 8}));
  index.clear();
  EXPECT_TRUE(index.intersecting(QRectF(-5, -5, 20, 20)).empty());
}

// The index answers as a walk over every box would, on random boxes of every size, and again after a
// third of them moved (small ones grown over many cells, large ones shrunk) without changing places.
TEST(CanvasBoxIndex, AgreesWithALinearScan) {
  QRandomGenerator random(7);
  std::vector<QRectF> boxes;
  CanvasBoxIndex index(128);
  const auto randomBox = [&](bool large) {
    const double w = random.bounded(large ? 3000 : 200), h = random.bounded(200);
    return QRectF(random.bounded(4000) - 2000, random.bounded(4000) - 2000, w, h);
  };
  for (int i = 0; i < 400; ++i) {
    boxes.push_back(randomBox(i % 10 == 0));
    index.insert(i, boxes.back());
  }
  for (int probe = 0; probe < 400; ++probe) {
    if (probe == 200) {
      for (int i = 0; i < 400; i += 3) {
        boxes[std::size_t(i)] = randomBox(i % 10 != 0);
        index.move(i, boxes[std::size_t(i)]);
      }
      index.move(9999, QRectF(0, 0, 5, 5));  // not there: nothing
      ASSERT_EQ(index.size(), 400);
    }
    const QPointF p(random.bounded(4400) - 2200, random.bounded(4400) - 2200);
    std::vector<int> expected;
    for (int i = int(boxes.size()) - 1; i >= 0; --i) {
      const QRectF& b = boxes[std::size_t(i)];
      if (p.x() >= b.left() && p.x() <= b.right() && p.y() >= b.top() && p.y() <= b.bottom()) expected.push_back(i);
    }
    ASSERT_EQ(index.at(p), expected);
    const QRectF area(p, QSizeF(300, 150));
    std::vector<int> inArea;
    for (int i = 0; i < int(boxes.size()); ++i) {
      const QRectF& b = boxes[std::size_t(i)];
      if (b.left() <= area.right() && b.right() >= area.left() && b.top() <= area.bottom() && b.bottom() >= area.top())
        inArea.push_back(i);
    }
    ASSERT_EQ(index.intersecting(area), inArea);
  }
}

}  // namespace
}  // namespace qv
