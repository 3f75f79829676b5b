#include "studio/app/app_fonts.h"
#include "studio/theme/assets_directory.h"
#include "studio/theme/quorvanta_theme.h"
#include "tests/support/required_asset.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// The studio's fonts loaded as its start loads them: Inter is the application font, and headings drawn in
// the heading family get the face the heading typeface's own name led to (Inter where Plus Jakarta Sans
// is missing), at every weight the frame uses.
TEST(HeadingFont, TheStartsFontsMakeInterTheTextAndTheHeadingFamilyDrawsAsItsNameDid) {
  QV_REQUIRE_INSTALLED(QFile::exists(assetsDirectory() + QStringLiteral("/fonts/Inter-Bold.otf")),
                       "The Inter faces in assets/fonts");
  loadAppFonts(assetsDirectory());
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("Inter"));
  for (const int weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
    QFont byName(QStringLiteral("Plus Jakarta Sans"));
    QFont heading(headingFontFamily());
    for (QFont* font : {&byName, &heading}) {
      font->setPixelSize(20);
      font->setWeight(QFont::Weight(weight));
    }
    const QFontInfo drawn(heading);
    EXPECT_EQ(drawn.family(), QFontInfo(byName).family()) << weight;
    EXPECT_EQ(drawn.styleName(), QFontInfo(byName).styleName()) << weight;
  }
}

}  // namespace
}  // namespace qvtest
