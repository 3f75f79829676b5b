// The full-wrap geometry of a paperback cover from trim size, page count, paper, bleed and reading
// direction; expected figures were worked out by hand from the paper calipers.

#include "export/cover/print_cover_geometry.h"
#include "export/cover/print_cover_spec.h"
#include "export/format/format_enums.h"
#include "tests/export/cover/cover_error_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv::test {
namespace {

constexpr auto LTR = PrintCoverReadingDirection::leftToRight;
constexpr auto RTL = PrintCoverReadingDirection::rightToLeft;
// Absolute tolerance in points. The table figures carry four to six decimals, so the comparison
// allows for rounding in the caliper products.
constexpr double kTolerance = 1e-4;

PrintCoverSpec paper(PrintCoverPaperPreset preset, double bleedPt) {
  PrintCoverSpec spec;
  spec.paperPreset = preset;
  if (preset == PrintCoverPaperPreset::custom) spec.customCaliperPtPerPage = 0.25;
  spec.bleedPt = bleedPt;
  return spec;
}

// Both directions put the spine at bleed plus trim width and only exchange the outer panels. For
// s6x9 with 200 white pages and 9 pt bleed, the spine is 200 * 0.162144 = 32.4288, the full width
// 9 + 432 + 32.4288 + 432 + 9 = 914.4288 and the full height 648 + 18 = 666. Left to right starts
// the back at 9 and the front at 9 + 432 + 32.4288 = 473.4288; right to left swaps those two.
TEST(PrintCoverGeometry, MatchesWrapsWorkedOutByHand) {
  struct Row {
    TrimSize trim;
    std::int64_t pages;
    PrintCoverPaperPreset preset;  // custom is 0.25 pt per page
    double bleed;
    PrintCoverReadingDirection direction;
    // Each x is measured from the left edge of the full sheet, bleed included. The barcode box
    // starts 18 pt inside the back panel and ends 18 pt before the panel's far edge in y: with 9
    // pt bleed and a 648 pt trim height, y is 9 + 648 - 72 - 18 = 567.
    double spine, fullWidth, fullHeight, backX, spineX, frontX, barcodeX, barcodeY;
  };
  using P = PrintCoverPaperPreset;
  // Zero pages are valid input and give a spine of no width, so the spine and the panel after it
  // share one x, as in 405 and 405.
  const Row rows[] = {
      {TrimSize::s6x9, 200, P::kdpWhite, 9, LTR, 32.4288, 914.4288, 666, 9, 441, 473.4288, 27, 567},
      {TrimSize::s6x9, 200, P::kdpWhite, 9, RTL, 32.4288, 914.4288, 666, 473.4288, 441, 9, 491.4288, 567},
      {TrimSize::s5x8, 300, P::kdpPremiumColor, 9, LTR, 50.6952, 788.6952, 594, 9, 369, 419.6952, 27, 495},
      {TrimSize::a4, 24, P::kdpStandardColor, 0, LTR, 3.891456, 1194.451456, 841.89, 0, 595.28, 599.171456, 18,
       751.89},
      {TrimSize::s55x85, 0, P::kdpCream, 9, RTL, 0, 810, 630, 405, 405, 9, 423, 531},
      {TrimSize::letter, 300, P::custom, 0, RTL, 75, 1299, 792, 687, 612, 0, 705, 702},
      {TrimSize::s5x8, 24, P::kdpCream, 0, LTR, 4.32, 724.32, 576, 0, 360, 364.32, 18, 486},
      {TrimSize::s55x85, 200, P::kdpPremiumColor, 9, LTR, 33.7968, 843.7968, 630, 9, 405, 438.7968, 27, 531},
      {TrimSize::letter, 24, P::kdpWhite, 9, RTL, 3.891456, 1245.891456, 810, 624.891456, 621, 9, 642.891456, 711},
      {TrimSize::a4, 300, P::custom, 9, LTR, 75, 1283.56, 859.89, 9, 604.28, 679.28, 27, 760.89},
      {TrimSize::s6x9, 0, P::kdpStandardColor, 0, LTR, 0, 864, 648, 0, 432, 432, 18, 558},
      {TrimSize::a4, 200, P::kdpCream, 9, RTL, 36, 1244.56, 859.89, 640.28, 604.28, 9, 658.28, 760.89},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << trimSizeKey(r.trim).toStdString() << ", " << r.pages << " pages, "
                                    << enumName(r.preset) << ", bleed " << r.bleed << ", "
                                    << enumName(r.direction));
    const double w = trimSizeWidthPt(r.trim);
    const double h = trimSizeHeightPt(r.trim);
    const auto g = PrintCoverGeometry::calculate(w, h, r.pages, r.direction, paper(r.preset, r.bleed));
    // Trim size and bleed are handed through without arithmetic, so they must match exactly.
    EXPECT_EQ(g.trimWidthPt, w);
    EXPECT_EQ(g.trimHeightPt, h);
    EXPECT_EQ(g.bleedPt, r.bleed);
    EXPECT_NEAR(g.spineWidthPt, r.spine, kTolerance);
    EXPECT_NEAR(g.fullWidthPt, r.fullWidth, kTolerance);
    EXPECT_NEAR(g.fullHeightPt, r.fullHeight, kTolerance);
    EXPECT_NEAR(g.backXPt, r.backX, kTolerance);
    EXPECT_NEAR(g.spineXPt, r.spineX, kTolerance);
    EXPECT_NEAR(g.frontXPt, r.frontX, kTolerance);
    // The panel boxes follow from the edges; the barcode box is the same size on either direction.
    EXPECT_EQ(g.back, (PrintCoverRect{g.backXPt, r.bleed, w, h}));
    // The x positions come from the result itself, already held to the table above, which lets the
    // boxes be compared without a tolerance.
    EXPECT_EQ(g.front, (PrintCoverRect{g.frontXPt, r.bleed, w, h}));
    EXPECT_EQ(g.spine, (PrintCoverRect{g.spineXPt, r.bleed, g.spineWidthPt, h}));
    EXPECT_NEAR(g.barcode.x, r.barcodeX, kTolerance);
    EXPECT_NEAR(g.barcode.y, r.barcodeY, kTolerance);
    EXPECT_EQ(g.barcode.width, 144);
    EXPECT_EQ(g.barcode.height, 72);
  }
}

TEST(PrintCoverGeometry, PapersHaveTheirLabelsAndCalipers) {
  using P = PrintCoverPaperPreset;
  EXPECT_EQ(enumValues<P>(), (std::vector<P>{P::kdpWhite, P::kdpCream, P::kdpStandardColor, P::kdpPremiumColor,
                                              P::custom}));
  EXPECT_EQ(printCoverPaperLabel(P::kdpWhite), "KDP white");
  EXPECT_EQ(printCoverPaperLabel(P::kdpCream), "KDP cream");
  EXPECT_EQ(printCoverPaperLabel(P::kdpStandardColor), "KDP standard color");
  EXPECT_EQ(printCoverPaperLabel(P::kdpPremiumColor), "KDP premium color");
  EXPECT_EQ(printCoverPaperLabel(P::custom), "Custom caliper");
  // The custom paper has no built-in caliper, hence nullopt rather than zero.
  EXPECT_EQ(printCoverPresetCaliperPtPerPage(P::custom), std::nullopt);

  // 100 pages of cream are 18 points thick; of a custom 0.25 pt paper, 25.
  EXPECT_NEAR(PrintCoverGeometry::calculate(432, 648, 100, LTR, paper(P::kdpCream, 9)).spineWidthPt, 18,
              kTolerance);
  EXPECT_NEAR(PrintCoverGeometry::calculate(432, 648, 100, LTR, paper(P::custom, 9)).spineWidthPt, 25,
              kTolerance);
  // Only the custom paper uses the stored caliper.
  PrintCoverSpec white = paper(P::kdpWhite, 9);
  // Used by mistake, this caliper would make the spine 200 * 5 = 1000 pt instead of 32.4288.
  white.customCaliperPtPerPage = 5;
  EXPECT_NEAR(PrintCoverGeometry::calculate(432, 648, 200, LTR, white).spineWidthPt, 32.4288, kTolerance);
}

TEST(PrintCoverGeometry, RefusesImpossibleInputsWithoutNamingAField) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double width, height;
    std::int64_t pages;
  };
  // Each row breaks one input and keeps the others valid, so the refusal can only come from that
  // input. The lowest page count accepted is 0, so the first bad one is -1.
  const Case cases[] = {
      {"negative page count", 432, 648, -1}, {"zero width", 0, 648, 200},   {"negative height", 432, -1, 200},
      {"infinite height", 432, kInf, 200},   {"width not a number", kNaN, 648, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A default spec passes its own check, which leaves the bad number as the only cause of the
    // error.
    const auto error =
        argumentErrorOf([&] { PrintCoverGeometry::calculate(c.width, c.height, c.pages, LTR, PrintCoverSpec{}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Invalid print-cover geometry inputs.");
    EXPECT_EQ(error->field(), "");
  }
}

TEST(PrintCoverGeometry, ChecksTheWholeSpecBeforeTheInputs) {
  // A bad crop does not enter the geometry but fails it, ahead of the bad trim width.
  PrintCoverSpec spec;
  // The crop would end at 0.5 + 0.6 = 1.1 of the image width.
  spec.backCrop = {0.5, 0, 0.6, 1};
  auto error = argumentErrorOf([&] { PrintCoverGeometry::calculate(0, 648, 10, LTR, spec); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->field(), "crop");

  // A fresh spec drops the bad crop, and the trim size below is valid, so only the absent caliper
  // is left to fail.
  spec = PrintCoverSpec{.paperPreset = PrintCoverPaperPreset::custom};
  error = argumentErrorOf([&] { PrintCoverGeometry::calculate(432, 648, 10, LTR, spec); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->field(), "customCaliperPtPerPage");
  EXPECT_EQ(error->value(), "null");
}

}  // namespace
}  // namespace qv::test
