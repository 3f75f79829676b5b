/*
 * Measures and scales fonts in the unit they were given in, and converts between points and pixels
 * only for the minimum and for fontPoints.
 */
#include "platform/text/font_size.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {
constexpr double kPointsPerPixel = 0.75;
}

double fontPoints(const QFont& font) {
  if (font.pointSizeF() > 0) return font.pointSizeF();
  if (font.pixelSize() > 0) return font.pixelSize() * kPointsPerPixel;
  // The application's default font may be sized in pixels too and report no points; 10 is the last
  // resort.
  return QFont().pointSizeF() > 0 ? QFont().pointSizeF() : 10.0;
}

QFont scaledFont(QFont font, double factor, double minimumPoints) {
  if (font.pointSizeF() <= 0 && font.pixelSize() > 0) {
    // The minimum comes in points: 9 points become 12 pixels.
    const double pixels = std::max(font.pixelSize() * factor, minimumPoints / kPointsPerPixel);
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    return font;
  }
  font.setPointSizeF(std::max(fontPoints(font) * factor, std::max(minimumPoints, 1.0)));
  return font;
}

}  // namespace qv
