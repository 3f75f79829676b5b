#pragma once

// The visible part of a cover image as fractions of the image. Unlike a fixed-layout crop it is never
// clamped: a crop outside the image is refused.

#include "platform/json/json_fwd.h"

#include <QRect>
#include <QSize>

#include <cstddef>

namespace qv {

struct PrintCoverCrop {
  double x = 0;
  double y = 0;
  double width = 1;
  double height = 1;

  bool operator==(const PrintCoverCrop&) const = default;

  // All four finite, x and y at least 0, width and height above 0, and the crop ends at or before the
  // image's right and bottom edges (x + width = 1 is inside).
  bool isValid() const;
  // This crop when valid; else an ArgumentError for "crop": "Crop must stay within 0..1.".
  PrintCoverCrop validated() const;

  // Lenient per key: a value that is not a number takes its default (0 for "x" and "y", 1 for "width"
  // and "height"). The crop read is then validated.
  static PrintCoverCrop fromJson(const Json& object);
  // {"x", "y", "width", "height"} as reals, in this order.
  Json toJson() const;

  // The pixels this crop takes from an image of `imageSize` (not empty): each edge and length rounded to
  // the nearest pixel (halves away from zero), the corner kept inside the image and the size at least
  // one pixel and no more than what remains right of and below the corner.
  QRect pixelRect(QSize imageSize) const;
};

// Over the four values, so equal crops (0 and -0 alike) hash alike.
size_t qHash(const PrintCoverCrop& crop, size_t seed = 0) noexcept;

}  // namespace qv
