#pragma once

// The pan and zoom of a canvas: viewport point = canvas point × scale + translation, one scale for
// both axes. Canvas units are the canvas's own (logical pixels at scale 1); viewport units are the
// widget's logical pixels. A plain value: every operation returns a new view and the canvas that owns
// it decides when to take it. Each canvas passes its own limits.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <vector>

namespace qv {

struct CanvasLimits {
  double minScale = 0.1;
  double maxScale = 2.0;
  // The largest scale a fit chooses (a fit of one small box should not blow it up); 0 for maxScale.
  double maxFitScale = 0;
  // Room a fit leaves around the boxes: `fitPadding` canvas units added to their width and height,
  // and `fitInset` viewport pixels taken off the viewport's width and height.
  double fitPadding = 0;
  double fitInset = 0;

  double clampScale(double scale) const;
  double clampFitScale(double scale) const;
};

struct CanvasView {
  double scale = 1;
  QPointF translation;

  QPointF toViewport(const QPointF& canvas) const { return canvas * scale + translation; }
  QPointF toCanvas(const QPointF& viewport) const { return (viewport - translation) / scale; }
  QRectF toViewport(const QRectF& canvas) const;
  QRectF toCanvas(const QRectF& viewport) const;
  // The canvas area a viewport of `size` shows.
  QRectF visibleArea(const QSizeF& size) const { return toCanvas(QRectF(QPointF(0, 0), size)); }
  QTransform transform() const { return QTransform(scale, 0, 0, scale, translation.x(), translation.y()); }
  // The view of a transform that scales and translates: its larger axis scale and its offset.
  static CanvasView fromTransform(const QTransform& transform);
  bool operator==(const CanvasView&) const = default;

  // The canvas point `centre` in the middle of the viewport at `scale`.
  static CanvasView centredAt(const QPointF& centre, const QSizeF& viewport, double scale = 1);
  // Scale times `factor` within the limits; the canvas point under `anchor` (a viewport point) stays
  // there. The same view when the scale cannot change.
  CanvasView zoomedAbout(const QPointF& anchor, double factor, const CanvasLimits& limits) const;
  // zoomedAbout the viewport's middle.
  CanvasView zoomedBy(double factor, const QSizeF& viewport, const CanvasLimits& limits) const;
  // zoomedAbout the viewport's top-left corner.
  CanvasView zoomedAtTopLeft(double factor, const CanvasLimits& limits) const;
  CanvasView pannedBy(const QPointF& viewportDelta) const { return {scale, translation + viewportDelta}; }
  // Every box in view, the bounds' centre in the viewport's middle, the scale within the limits' fit
  // range. `fallback` when there are no boxes or the viewport is empty.
  static CanvasView fitting(const std::vector<QRectF>& boxes, const QSizeF& viewport, const CanvasLimits& limits,
                            const CanvasView& fallback);
  // The box's centre in the middle of the viewport at the present scale.
  CanvasView centredOn(const QRectF& box, const QSizeF& viewport) const;
  // The translation kept so that the viewport shows nothing outside `reach` (canvas units); on an axis
  // where `reach` is smaller than the viewport, it sits in the middle, or at the start without
  // `centreSmall`.
  CanvasView clampedPan(const QSizeF& viewport, const QRectF& reach, bool centreSmall = true) const;
  // The smallest pan that brings `box` (canvas units) inside the viewport less `margin` pixels; the
  // same view when it is already there.
  CanvasView revealing(const QRectF& box, const QSizeF& viewport, double margin) const;
};

// The larger of a transform's two axis scales.
double canvasScaleOf(const QTransform& transform);

}  // namespace qv
