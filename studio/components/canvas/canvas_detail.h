#pragma once

// What a canvas draws in full at a zoom scale, shared by name between the canvases. Far out, a
// stroke thinner than a device pixel is drawn as a one-pixel hairline through a HairlinePainter (or a
// one-pixel fill for grid lines), its opacity scaled by the part of the pixel it covers: the same ink
// in the same place, without the general stroker's cost. Rounded corners under 3 pixels are filled
// without edge smoothing, glyphs under 3 pixels tall cannot be read and are not shaped, and an offset
// (a drop shadow) under one pixel is left out. `scale` is in device pixels per canvas unit.

namespace qv {

struct CanvasStroke {
  bool hairline = false;  // narrower than a pixel: drawn as a one-pixel hairline
  double coverage = 1;    // the part of a pixel the stroke covers when hairline
  bool operator==(const CanvasStroke&) const = default;
};

namespace canvas_detail {
inline constexpr double kSmallestReadable = 3;  // device pixels

// A stroke `width` canvas units wide.
CanvasStroke stroke(double width, double scale);
// Whether text `height` canvas units tall is drawn at all.
inline bool readable(double height, double scale) { return height * scale >= kSmallestReadable; }
// Whether a shape with corners of `radius` canvas units is antialiased.
inline bool smoothCorners(double radius, double scale) { return radius * scale >= kSmallestReadable; }
// Whether an offset of `offset` canvas units (a shadow) shows.
inline bool offsetShows(double offset, double scale) { return offset * scale >= 1; }
}  // namespace canvas_detail

}  // namespace qv
