/*
 * Clamps, converts, stores and hashes frames and crops held as fractions, and places a cropped
 * picture in a box. The two types share their fields but stay distinct, so templates do the common
 * work and the members choose type and default size. Reading and converting end in a clamp;
 * writing and hashing take the fields as they stand.
 */
#include "export/fixed_layout/normalized_rect.h"

#include "export/fixed_layout/comic_layout_json.h"
#include "platform/json/json.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace normalized_rect {
namespace {

constexpr double kMinSize = 0.01;

// The test comes first because std::clamp would pass NaN through. Infinity also becomes 0.01, not
// 1.
double clampSize(double size) { return std::isfinite(size) ? std::clamp(size, kMinSize, 1.0) : kMinSize; }

// Needs the clamped size: with at most 1 the upper limit cannot fall below 0. Origin 0.9 with
// width 0.3 becomes 0.7, so the frame moves and keeps its size.
double clampOrigin(double origin, double clampedSize) {
  return std::isfinite(origin) ? std::clamp(origin, 0.0, 1.0 - clampedSize) : 0.0;
}

template <typename Frame>
Frame clamped(const Frame& frame) {
  const double width = clampSize(frame.width);
  const double height = clampSize(frame.height);
  return Frame{clampOrigin(frame.x, width), clampOrigin(frame.y, height), width, height};
}

template <typename Frame>
Frame read(const Json& object, double defaultSize) {
  using comic_layout::_numberAt;
  return clamped(Frame{_numberAt(object, "x", 0), _numberAt(object, "y", 0), _numberAt(object, "width", defaultSize),
                       _numberAt(object, "height", defaultSize)});
}

template <typename Frame>
Json write(const Frame& frame) {
  Json out = Json::object();
  out["x"] = frame.x;
  out["y"] = frame.y;
  out["width"] = frame.width;
  out["height"] = frame.height;
  return out;
}

template <typename Frame>
std::size_t hashOf(const Frame& frame) {
  std::size_t seed = 0;
  for (double value : {frame.x, frame.y, frame.width, frame.height}) {
    comic_layout::_hashMix(seed, comic_layout::_hashReal(value));
  }
  return seed;
}

}  // namespace
}  // namespace normalized_rect

NormalizedRect NormalizedRect::fromJson(const Json& object) {
  return normalized_rect::read<NormalizedRect>(object, normalized_rect::kMinSize);
}

Json NormalizedRect::toJson() const { return normalized_rect::write(*this); }

NormalizedRect NormalizedRect::clamp() const { return normalized_rect::clamped(*this); }

NormalizedRect NormalizedRect::toParent(const NormalizedRect& parent) const {
  const NormalizedRect c = clamp();
  const NormalizedRect p = parent.clamp();
  // Child x 0.5 and width 0.5 in a parent with x 0.2 and width 0.4 give x 0.4 and width 0.2.
  return NormalizedRect{p.x + c.x * p.width, p.y + c.y * p.height, c.width * p.width, c.height * p.height}.clamp();
}

NormalizedRect NormalizedRect::fromParent(const NormalizedRect& parent) const {
  const NormalizedRect f = clamp();
  // At least 0.01 wide and high once clamped: no division by zero.
  const NormalizedRect p = parent.clamp();
  return NormalizedRect{(f.x - p.x) / p.width, (f.y - p.y) / p.height, f.width / p.width, f.height / p.height}
      .clamp();
}

std::size_t NormalizedRect::hash() const { return normalized_rect::hashOf(*this); }

std::size_t NormalizedCrop::hash() const { return normalized_rect::hashOf(*this); }

NormalizedCrop NormalizedCrop::fromJson(const Json& object) {
  return normalized_rect::read<NormalizedCrop>(object, 1.0);
}

Json NormalizedCrop::toJson() const { return normalized_rect::write(*this); }

NormalizedCrop NormalizedCrop::clamp() const { return normalized_rect::clamped(*this); }

QRectF placeFramedPicture(QSizeF pictureSize, const NormalizedCrop& given, const QRectF& box, FramedPictureFit fit) {
  const NormalizedCrop crop = given.clamp();
  if (fit == FramedPictureFit::stretch) {
    // Each axis on its own: a crop with x 0.25 and width 0.5 in a box 100 wide makes the picture
    // 200 wide, starting 50 left of the box.
    const double fullWidth = box.width() / crop.width;
    const double fullHeight = box.height() / crop.height;
    return {box.x() - crop.x * fullWidth, box.y() - crop.y * fullHeight, fullWidth, fullHeight};
  }
  const double cropWidth = crop.width * pictureSize.width();
  const double cropHeight = crop.height * pictureSize.height();
  // Avoids dividing by zero for an empty picture; NaN fails the test too.
  if (!(cropWidth > 0 && cropHeight > 0)) return {};
  // The larger ratio covers both axes: a 200 x 100 crop in a 100 x 100 box has ratios 0.5 and 1,
  // so 50 is cut at each side.
  const double scale = std::max(box.width() / cropWidth, box.height() / cropHeight);
  const QPointF shownCorner(box.center().x() - cropWidth * scale / 2, box.center().y() - cropHeight * scale / 2);
  return {shownCorner.x() - crop.x * pictureSize.width() * scale, shownCorner.y() - crop.y * pictureSize.height() * scale,
          pictureSize.width() * scale, pictureSize.height() * scale};
}

}  // namespace qv
