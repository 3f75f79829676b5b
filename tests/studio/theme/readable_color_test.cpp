#include "studio/theme/readable_color.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ReadableColor, ContrastFollowsTheGuidelinesFormula) {
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 0.01);
  EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.02);
}

TEST(ReadableColor, InkThatSinksIntoItsBackgroundIsLiftedAndReadableInkIsKept) {
  const QColor darkBlue(0x1E, 0x21, 0x3D);
  struct Case {
    QColor ink;
    QColor background;
  };
  // A dark accent on the tree's dark blue (the selected row nobody could read), the same on light
  // paper, and inks already readable.
  for (const Case& c : {Case{QColor(0x30, 0x3F, 0x9F), darkBlue}, Case{QColor(0xF0, 0xE8, 0xA0), Qt::white},
                        Case{QColor(0xF2, 0xEB, 0xDD), darkBlue}, Case{QColor(0x20, 0x20, 0x20), Qt::white}}) {
    SCOPED_TRACE(c.ink.name().toStdString());
    const QColor shown = readableOn(c.ink, c.background);
    EXPECT_GE(contrastRatio(shown, c.background), 4.5);
    if (contrastRatio(c.ink, c.background) >= 4.5) {
      EXPECT_EQ(shown, c.ink);
    }
  }
}

}  // namespace
}  // namespace qv
