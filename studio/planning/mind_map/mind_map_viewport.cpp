#include "studio/planning/mind_map/mind_map_viewport.h"

#include "studio/planning/mind_map/mind_map_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {
QPointF half(const QSizeF& size) { return {size.width() / 2, size.height() / 2}; }
}  // namespace

MindMapView MindMapView::centred(const QSizeF& viewport) {
  return MindMapView{1, half(viewport) - kMindMapCentre};
}

MindMapView MindMapView::zoomedBy(double factor, const QSizeF& viewport) const {
  const double next = std::clamp(factor * scale, kMinScale, kMaxScale);
  if (next == scale) return *this;
  const QPointF middle = half(viewport);
  return MindMapView{next, middle - (next / scale) * (middle - translation)};
}

MindMapView MindMapView::fitting(const std::vector<QRectF>& boxes, const QSizeF& viewport) {
  if (boxes.empty()) return centred(viewport);
  QRectF bounds = boxes.front();
  for (const QRectF& box : boxes) bounds = bounds.united(box);
  const double s = std::clamp(std::min(viewport.width() / (bounds.width() + kFitMargin),
                                       viewport.height() / (bounds.height() + kFitMargin)),
                              kMinScale, kMaxScale);
  return MindMapView{s, half(viewport) - bounds.center() * s};
}

MindMapView MindMapView::centredOn(const QRectF& box, const QSizeF& viewport) const {
  return MindMapView{scale, half(viewport) - box.center() * scale};
}

MindMapView MindMapView::clampedPan(const QSizeF& viewport) const {
  const double low = -kPanReach, high = kMindMapCanvasSize + kPanReach;
  const auto clampAxis = [&](double t, double extent) {
    const double most = -low * scale, least = extent - high * scale;
    return least > most ? (least + most) / 2 : std::clamp(t, least, most);
  };
  return MindMapView{scale, QPointF(clampAxis(translation.x(), viewport.width()),
                                    clampAxis(translation.y(), viewport.height()))};
}

QPointF mindMapEdgePoint(const QRectF& rect, const QPointF& toward) {
  const QPointF c = rect.center(), d = toward - c;
  if (d.x() == 0 && d.y() == 0) return c;
  const double inf = std::numeric_limits<double>::infinity();
  const double tx = d.x() == 0 ? inf : (rect.width() / 2) / std::abs(d.x());
  const double ty = d.y() == 0 ? inf : (rect.height() / 2) / std::abs(d.y());
  return c + d * std::min(tx, ty);
}

bool mindMapFillIsDark(const QColor& fill) {
  const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double l = 0.2126 * linear(fill.redF()) + 0.7152 * linear(fill.greenF()) + 0.0722 * linear(fill.blueF());
  return (l + 0.05) * (l + 0.05) <= 0.15;
}

MindMapDetail mindMapDetailAt(double scale) {
  MindMapDetail detail;
  detail.pixelGrid = scale < 1;
  detail.gridCoverage = std::min(1.0, scale);
  detail.hairlineLinks = 2 * scale < 1;
  detail.linkCoverage = std::min(1.0, 2 * scale);
  detail.plainShadows = 2 * scale >= 1;
  detail.smoothBoxes = 8 * scale >= 3;
  detail.nodeText = 16 * scale >= 3;
  detail.badgeText = 10 * scale >= 3;
  return detail;
}

}  // namespace qv
