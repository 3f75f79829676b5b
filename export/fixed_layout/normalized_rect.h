#pragma once

// Frames and image crops measured as fractions of their parent box (0 to 1, origin at the parent's
// top-left corner, y downwards): a panel on its page, a lettering element in its panel, a crop of its
// source image. Clamping keeps a frame wholly inside the unit square and at least 0.01 wide and high.

#include "platform/json/json_fwd.h"

#include <QRectF>
#include <QSizeF>

#include <cstddef>

namespace qv {

struct NormalizedRect {
  double x = 0;
  double y = 0;
  double width = 0.01;
  double height = 0.01;

  // Numeric equality of the four fields; a crop with the same numbers is a different type and never
  // compares equal to a rect.
  bool operator==(const NormalizedRect&) const = default;
  std::size_t hash() const;

  // Reads "x", "y", "width" and "height"; a value that is not a finite JSON number (a number written
  // as text, a missing key) takes the field's default. The result is clamped.
  static NormalizedRect fromJson(const Json& object);
  // The four fields as reals, in the order above, as they stand (not clamped).
  Json toJson() const;

  // Sizes first (non-finite -> 0.01, then 0.01..1), then the origin (non-finite -> 0, then
  // 0..1 - size), so the frame never reaches past the parent's edge.
  NormalizedRect clamp() const;

  // This frame, given relative to `parent`, in the coordinates of the box holding the parent. Both
  // are clamped first and so is the result: a frame reaching past its parent is pulled inside the
  // outer box, so fromParent(toParent(p)) does not always give this frame back.
  NormalizedRect toParent(const NormalizedRect& parent) const;
  // The inverse: this frame, given in the outer box, relative to `parent`.
  NormalizedRect fromParent(const NormalizedRect& parent) const;
};

// The visible part of a source image: a NormalizedRect that shows the whole image when nothing is read.
struct NormalizedCrop {
  double x = 0;
  double y = 0;
  double width = 1;
  double height = 1;

  bool operator==(const NormalizedCrop&) const = default;
  std::size_t hash() const;

  // As NormalizedRect::fromJson, with "width" and "height" defaulting to 1.
  static NormalizedCrop fromJson(const Json& object);
  Json toJson() const;
  NormalizedCrop clamp() const;
};

// How a placed picture fills its frame: its crop stretched to the frame, or scaled until it covers
// the frame with the picture's proportions kept, centred, the frame cutting off what lies beyond.
enum class FramedPictureFit { stretch, cover };

// Where the whole picture of `pictureSize` goes so that its `crop` fills `box` as `fit` says; the
// caller clips to the box. The crop is clamped first (NormalizedCrop::clamp: a crop reaching past the
// picture's edge keeps its size and moves back inside), so a stored crop the editor never wrote is
// shown alike everywhere: this is the one placement the canvases, the print PDF and the e-book pages
// draw by, and whoever needs the shown part of the picture takes the same clamp. Stretching needs no
// picture size.
QRectF placeFramedPicture(QSizeF pictureSize, const NormalizedCrop& crop, const QRectF& box, FramedPictureFit fit);

}  // namespace qv
