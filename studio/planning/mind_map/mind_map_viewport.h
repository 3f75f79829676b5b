#pragma once

// The geometry of the mind-map canvas view: the transform from canvas units to the viewport
// (viewport point = canvas point x scale + translation) and the points where links meet boxes.

#include "studio/components/canvas/canvas_view.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace qv {

// The canvas kit's view with the mind map's limits: scale 0.1..2.0, a fit margin of 160 units, and
// panning that shows no more than 2000 units beyond each canvas edge.
struct MindMapView : CanvasView {
  static constexpr double kMinScale = 0.1;
  static constexpr double kMaxScale = 2.0;
  static constexpr double kFitMargin = 160;
  static constexpr double kPanReach = 2000;  // how far beyond each canvas edge panning may show
  static CanvasLimits limits() { return CanvasLimits{kMinScale, kMaxScale, 0, kFitMargin, 0}; }

  MindMapView(double s = 1, QPointF t = {}) : CanvasView{s, t} {}
  MindMapView(const CanvasView& view) : CanvasView(view) {}

  // Scale 1 with the canvas centre in the middle of the viewport.
  static MindMapView centred(const QSizeF& viewport);
  // The canvas point under the viewport's middle stays there; the scale stays within 0.1..2.0.
  MindMapView zoomedBy(double factor, const QSizeF& viewport) const {
    return CanvasView::zoomedBy(factor, viewport, limits());
  }
  // Every box in view with a margin of 160 units; centred when there are none.
  static MindMapView fitting(const std::vector<QRectF>& boxes, const QSizeF& viewport) {
    return CanvasView::fitting(boxes, viewport, limits(), centred(viewport));
  }
  // The translation kept so that no more than 2000 units beyond the canvas show.
  MindMapView clampedPan(const QSizeF& viewport) const;
};

// Where the ray from the rectangle's centre towards `toward` leaves the rectangle.
QPointF mindMapEdgePoint(const QRectF& rect, const QPointF& toward);

// Whether white text reads better than ink on this fill: (L + 0.05)^2 <= 0.15 with L the relative
// luminance of the colour.
bool mindMapFillIsDark(const QColor& fill);

// What a frame draws in full at a zoom scale. Far out, strokes thinner than a device pixel and
// offsets under one are drawn in a cheaper form that puts the same ink in the same place: grid lines
// as one-pixel lines of the colour the faint stroke leaves on the background, links as one-pixel
// hairlines with their opacity scaled by their width, and the faint 2-unit drop shadows of
// unselected nodes left out. Node boxes and badge pills whose 8-unit corners round off under 3
// pixels are filled without edge smoothing. Glyphs under 3 pixels tall cannot be read and are not
// shaped; a badge without its glyph also drops its outline, then a third of a pixel wide.
struct MindMapDetail {
  bool pixelGrid = false;      // grid lines (1 unit) narrower than a pixel
  double gridCoverage = 1;     // the part of a pixel a grid line covers when pixelGrid
  bool hairlineLinks = false;  // links (2 units) narrower than a pixel
  double linkCoverage = 1;     // the part of a pixel a link covers when hairlineLinks
  bool plainShadows = true;    // unselected nodes' shadows drawn (their offset is a pixel or more)
  bool smoothBoxes = true;     // node boxes and badges antialiased (corner radius 3 pixels or more)
  bool nodeText = true;        // 16-pixel node text at least 3 pixels tall
  bool badgeText = true;       // 10- and 11-pixel badge glyphs at least 3 pixels tall
};
MindMapDetail mindMapDetailAt(double scale);

}  // namespace qv
