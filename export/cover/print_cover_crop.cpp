/*
 * Checks a fractional image crop, moves it to and from JSON, and turns it into whole pixels.
 * Reading ends in validated(), so fromJson never returns a crop outside the image. pixelRect does
 * not validate; it clamps its result instead.
 */
#include "export/cover/print_cover_crop.h"

#include "export/cover/print_cover_json.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace qv {

QRect PrintCoverCrop::pixelRect(QSize imageSize) const {
  const auto nearest = [](double value) {
    const double rounded = std::round(value);  // halves away from zero
    // Converting NaN or infinity to int is undefined, and std::clamp would let NaN through, so
    // both become 0.
    return std::isfinite(rounded) ? rounded : 0.0;
  };
  const double w = imageSize.width();
  const double h = imageSize.height();
  // Stopping at w - 1 leaves at least one pixel for the width below: at 100 pixels, x 0.999 rounds
  // to 100, becomes 99, and across is 1.
  const int left = int(std::clamp(nearest(x * w), 0.0, w - 1));
  const int top = int(std::clamp(nearest(y * h), 0.0, h - 1));
  const int across = int(std::clamp(nearest(width * w), 1.0, w - left));
  const int down = int(std::clamp(nearest(height * h), 1.0, h - top));
  return QRect(left, top, across, down);
}

bool PrintCoverCrop::isValid() const {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) && x >= 0 &&
         y >= 0 && width > 0 && height > 0 && x + width <= 1 && y + height <= 1;
}

PrintCoverCrop PrintCoverCrop::validated() const {
  if (!isValid()) {
    throw ArgumentError::forField(QStringLiteral("crop"), coverValueText(toJson()),
                                  QStringLiteral("Crop must stay within 0..1."));
  }
  return *this;
}

PrintCoverCrop PrintCoverCrop::fromJson(const Json& object) {
  // An empty object yields the whole image.
  return PrintCoverCrop{coverNumberOr(object, "x", 0), coverNumberOr(object, "y", 0),
                        coverNumberOr(object, "width", 1), coverNumberOr(object, "height", 1)}
      .validated();
}

Json PrintCoverCrop::toJson() const {
  Json out = Json::object();
  out["x"] = x;
  out["y"] = y;
  out["width"] = width;
  out["height"] = height;
  return out;
}

size_t qHash(const PrintCoverCrop& crop, size_t seed) noexcept {
  return qHashMulti(seed, crop.x, crop.y, crop.width, crop.height);
}

}  // namespace qv
