#pragma once

// The full-wrap layout of a printed paperback cover: back cover, spine and front cover side by side
// on one sheet, with bleed on every outer edge. Points, origin at the sheet's top-left corner, y down.

#include "export/cover/print_cover_paper.h"

#include <cstdint>

namespace qv {

struct PrintCoverSpec;

struct PrintCoverRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const PrintCoverRect&) const = default;
};

struct PrintCoverGeometry {
  double trimWidthPt = 0;  // one cover panel
  double trimHeightPt = 0;
  double bleedPt = 0;
  double spineWidthPt = 0;  // page count x caliper
  double fullWidthPt = 0;   // 2 x trim width + 2 x bleed + spine width
  double fullHeightPt = 0;  // trim height + 2 x bleed
  double frontXPt = 0;      // left edge of the front panel's trim box
  double backXPt = 0;
  double spineXPt = 0;  // always bleed + trim width: the spine is in the middle
  PrintCoverRect front{};
  PrintCoverRect back{};
  PrintCoverRect spine{};
  // The barcode guide: 144 x 72 (2 x 1 inch), 18 in from the back panel's left trim edge, its bottom 18
  // above the bottom trim edge.
  PrintCoverRect barcode{};

  bool operator==(const PrintCoverGeometry&) const = default;

  // Left to right the sheet reads back | spine | front; right to left the panels swap. The whole spec is
  // validated first (its errors propagate) though only the paper, the custom caliper and the bleed
  // count. A trim size that is not finite and above 0, or a negative page count, fails with
  // "Invalid print-cover geometry inputs.". No pages give a spine of width 0.
  static PrintCoverGeometry calculate(double trimWidthPt, double trimHeightPt, std::int64_t pageCount,
                                      PrintCoverReadingDirection direction, const PrintCoverSpec& spec);
};

}  // namespace qv
