#include "export/cover/print_cover_crop.h"

#include "export/cover/print_cover_json.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QHashFunctions>

#include <cmath>

namespace qv {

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
