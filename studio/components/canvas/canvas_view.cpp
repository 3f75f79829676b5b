/*
 * Works out new views by solving the scale-and-offset mapping for the translation that puts a
 * chosen point or edge where it is wanted. The zoom variants all go through zoomedAbout, while
 * fitting and centredOn end in centredAt. CanvasLimits are applied only when zooming or fitting;
 * the centring and panning methods take the scale as it is.
 */
#include "studio/components/canvas/canvas_view.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {
QPointF half(const QSizeF& size) { return {size.width() / 2, size.height() / 2}; }
}  // namespace

double CanvasLimits::clampScale(double scale) const { return std::clamp(scale, minScale, maxScale); }

double CanvasLimits::clampFitScale(double scale) const {
  // std::clamp needs its lower bound no greater than its upper, so a positive maxFitScale must not
  // be below minScale.
  return std::clamp(scale, minScale, maxFitScale > 0 ? maxFitScale : maxScale);
}

double canvasScaleOf(const QTransform& t) {
  // Each length is that of a transformed unit axis, so rotation does not alter the result; axis
  // scales of 2 and 3 give 3.
  return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

QRectF CanvasView::toViewport(const QRectF& canvas) const {
  return QRectF(toViewport(canvas.topLeft()), canvas.size() * scale);
}

QRectF CanvasView::toCanvas(const QRectF& viewport) const {
  return QRectF(toCanvas(viewport.topLeft()), viewport.size() / scale);
}

CanvasView CanvasView::fromTransform(const QTransform& transform) {
  return CanvasView{canvasScaleOf(transform), QPointF(transform.dx(), transform.dy())};
}

CanvasView CanvasView::centredAt(const QPointF& centre, const QSizeF& viewport, double scale) {
  // For a viewport 800 wide, centre x 100 and scale 2, the offset is 400 - 200 = 200, which maps
  // 100 back to 400.
  return CanvasView{scale, half(viewport) - centre * scale};
}

CanvasView CanvasView::zoomedAbout(const QPointF& anchor, double factor, const CanvasLimits& limits) const {
  const double next = limits.clampScale(scale * factor);
  // A scale of zero or less would break the division below.
  if (next == scale || scale <= 0) return *this;
  // With scale 1, offset 20 and anchor 100, doubling gives 100 - 2 × 80 = -60; canvas point 80
  // still lands on 100.
  return CanvasView{next, anchor - (next / scale) * (anchor - translation)};
}

CanvasView CanvasView::zoomedBy(double factor, const QSizeF& viewport, const CanvasLimits& limits) const {
  return zoomedAbout(half(viewport), factor, limits);
}

CanvasView CanvasView::zoomedAtTopLeft(double factor, const CanvasLimits& limits) const {
  return zoomedAbout(QPointF(0, 0), factor, limits);
}

CanvasView CanvasView::fitting(const std::vector<QRectF>& boxes, const QSizeF& viewport, const CanvasLimits& limits,
                               const CanvasView& fallback) {
  if (boxes.empty() || viewport.width() <= 0 || viewport.height() <= 0) return fallback;
  // Edges taken one by one: QRectF::united would pass over boxes without an area.
  double left = boxes.front().left(), top = boxes.front().top();
  double right = boxes.front().right(), bottom = boxes.front().bottom();
  for (const QRectF& box : boxes) {
    left = std::min(left, box.left());
    top = std::min(top, box.top());
    right = std::max(right, box.right());
    bottom = std::max(bottom, box.bottom());
  }
  const QRectF bounds(QPointF(left, top), QPointF(right, bottom));
  const auto extent = [&](double size) {
    const double padded = size + limits.fitPadding;
    // A box without width or height would otherwise cause a division by zero.
    return padded > 0 ? padded : 1.0;
  };
  // The tighter axis decides: a 400 × 100 box in an 800 × 600 viewport, without padding or inset,
  // asks for min(2, 6) = 2. If minScale raises the result, the boxes can overflow the viewport.
  const double s = limits.clampFitScale(std::min((viewport.width() - limits.fitInset) / extent(bounds.width()),
                                                 (viewport.height() - limits.fitInset) / extent(bounds.height())));
  return centredAt(bounds.center(), viewport, s);
}

CanvasView CanvasView::centredOn(const QRectF& box, const QSizeF& viewport) const {
  return centredAt(box.center(), viewport, scale);
}

CanvasView CanvasView::clampedPan(const QSizeF& viewport, const QRectF& reach, bool centreSmall) const {
  const auto clampAxis = [&](double t, double extent, double low, double high) {
    // `most` puts the low edge of the reach at the viewport's start and `least` puts its high edge
    // at the end: reach 0 to 1000 at scale 1 in 500 pixels allows -500 to 0.
    const double most = -low * scale, least = extent - high * scale;
    // A reach too small for the viewport reverses the bounds, which std::clamp does not permit, so
    // it is settled first.
    if (least > most) return centreSmall ? (least + most) / 2 : most;
    return std::clamp(t, least, most);
  };
  return CanvasView{scale, QPointF(clampAxis(translation.x(), viewport.width(), reach.left(), reach.right()),
                                   clampAxis(translation.y(), viewport.height(), reach.top(), reach.bottom()))};
}

CanvasView CanvasView::revealing(const QRectF& box, const QSizeF& viewport, double margin) const {
  const QRectF shown = toViewport(box);
  const auto shift = [](double low, double high, double from, double to) {
    if (high - low > to - from) return from - low;  // too big: its start at the start
    if (low < from) return from - low;
    // With a margin of 10 in 200 pixels, a box at 180 to 220 shifts by 190 - 220 = -30.
    if (high > to) return to - high;
    return 0.0;
  };
  const QPointF delta(shift(shown.left(), shown.right(), margin, viewport.width() - margin),
                      shift(shown.top(), shown.bottom(), margin, viewport.height() - margin));
  return pannedBy(delta);
}

}  // namespace qv
