#include "studio/components/busy_ring.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(BusyRing, TurnsOnlyWhileItShowsWithoutAKnownShare) {
  QWidget window;
  auto* ring = new BusyRing(Qt::white, 14, 2, &window);
  EXPECT_FALSE(ring->isTurning());
  window.show();
  EXPECT_TRUE(ring->isTurning());

  ring->setProgress(0.4);
  EXPECT_FALSE(ring->isTurning());
  EXPECT_EQ(ring->progress(), 0.4);
  ring->setProgress(std::nullopt);
  EXPECT_TRUE(ring->isTurning());

  ring->hide();
  EXPECT_FALSE(ring->isTurning());
  // A ring told its share while hidden does not start turning when it shows.
  ring->setProgress(1.0);
  ring->show();
  EXPECT_FALSE(ring->isTurning());
  window.hide();
  ring->setProgress(std::nullopt);
  EXPECT_FALSE(ring->isTurning());
}
