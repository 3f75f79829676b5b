/*
 * Lays out a full-wrap cover sheet from a trim size, a page count and a cover spec. The inputs are
 * checked first, then the spine width follows from the page count, and the sheet width and the far
 * panel's position build on it. The reading direction merely decides which outer slot holds the
 * front.
 */
#include "export/cover/print_cover_geometry.h"

#include "export/cover/print_cover_spec.h"
#include "platform/core/errors.h"

#include <cmath>

namespace qv {

namespace print_cover_geometry {
namespace {

constexpr double kBarcodeInsetPt = 18;
constexpr double kBarcodeWidthPt = 144;
constexpr double kBarcodeHeightPt = 72;

}  // namespace
}  // namespace print_cover_geometry

PrintCoverGeometry PrintCoverGeometry::calculate(double trimWidthPt, double trimHeightPt, std::int64_t pageCount,
                                                 PrintCoverReadingDirection direction, const PrintCoverSpec& spec) {
  using namespace print_cover_geometry;
  spec.validated();
  // Comparisons with NaN are false, so the finiteness tests are what keep it from slipping past
  // the <= 0 checks.
  if (!std::isfinite(trimWidthPt) || !std::isfinite(trimHeightPt) || trimWidthPt <= 0 || trimHeightPt <= 0 ||
      pageCount < 0) {
    throw ArgumentError(QStringLiteral("Invalid print-cover geometry inputs."));
  }
  // Validation made sure a custom caliper is present.
  const double caliper = printCoverPresetCaliperPtPerPage(spec.paperPreset).value_or(*spec.customCaliperPtPerPage);

  PrintCoverGeometry g;
  g.trimWidthPt = trimWidthPt;
  g.trimHeightPt = trimHeightPt;
  g.bleedPt = spec.bleedPt;
  // With a 432 x 648 trim, bleed 9 and 200 pages at 0.18, the spine is 36 wide, the sheet 918 x
  // 666, and the right-hand panel starts at 477.
  g.spineWidthPt = double(pageCount) * caliper;
  g.fullWidthPt = 2 * trimWidthPt + 2 * g.bleedPt + g.spineWidthPt;
  g.fullHeightPt = trimHeightPt + 2 * g.bleedPt;
  g.spineXPt = g.bleedPt + trimWidthPt;
  const double farPanelX = g.bleedPt + trimWidthPt + g.spineWidthPt;
  const bool leftToRight = direction == PrintCoverReadingDirection::leftToRight;
  g.backXPt = leftToRight ? g.bleedPt : farPanelX;
  g.frontXPt = leftToRight ? farPanelX : g.bleedPt;
  g.front = {g.frontXPt, g.bleedPt, trimWidthPt, trimHeightPt};
  g.back = {g.backXPt, g.bleedPt, trimWidthPt, trimHeightPt};
  g.spine = {g.spineXPt, g.bleedPt, g.spineWidthPt, trimHeightPt};
  // Measured from the back panel, so the guide follows it when the direction swaps the panels.
  g.barcode = {g.backXPt + kBarcodeInsetPt, g.bleedPt + trimHeightPt - kBarcodeHeightPt - kBarcodeInsetPt,
               kBarcodeWidthPt, kBarcodeHeightPt};
  return g;
}

}  // namespace qv
