#include "export/cover/print_cover_crop.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <cmath>

namespace qv {

namespace print_cover_crop {
namespace {

double numberOr(const Json& object, const char* key, double fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

}  // namespace
}  // namespace print_cover_crop

bool PrintCoverCrop::isValid() const {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) && x >= 0 &&
         y >= 0 && width > 0 && height > 0 && x + width <= 1 && y + height <= 1;
}

PrintCoverCrop PrintCoverCrop::validated() const {
  if (!isValid()) {
    throw ArgumentError::forField(QStringLiteral("crop"), QString::fromUtf8(dumpJson(toJson())),
                                  QStringLiteral("Crop must stay within 0..1."));
  }
  return *this;
}

PrintCoverCrop PrintCoverCrop::fromJson(const Json& object) {
  using print_cover_crop::numberOr;
  return PrintCoverCrop{numberOr(object, "x", 0), numberOr(object, "y", 0), numberOr(object, "width", 1),
                        numberOr(object, "height", 1)}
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

}  // namespace qv
