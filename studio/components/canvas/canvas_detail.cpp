/*
 * Judges a stroke by its device-pixel width: 0.5 units at scale 1.5 make a hairline of coverage
 * 0.75.
 */
#include "studio/components/canvas/canvas_detail.h"

#include <algorithm>

namespace qv::canvas_detail {

CanvasStroke stroke(double width, double scale) {
  const double pixels = width * scale;
  return CanvasStroke{pixels < 1, std::min(1.0, pixels)};
}

}  // namespace qv::canvas_detail
