/*
 * Holds the mind map's own view maths: the starting view, the pan limits, where a link meets a
 * box, the ink for a fill, and what is worth drawing at a scale.
 */
#include "studio/planning/mind_map/mind_map_viewport.h"

#include "studio/components/canvas/canvas_detail.h"
#include "studio/planning/mind_map/mind_map_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

MindMapView MindMapView::centred(const QSizeF& viewport) { return CanvasView::centredAt(kMindMapCentre, viewport); }

MindMapView MindMapView::clampedPan(const QSizeF& viewport) const {
  // The area runs from -2000 to 7000 on both axes: 5000 + 2 * 2000 = 9000 wide.
  const QRectF reach(-kPanReach, -kPanReach, kMindMapCanvasSize + 2 * kPanReach, kMindMapCanvasSize + 2 * kPanReach);
  return CanvasView::clampedPan(viewport, reach);
}

QPointF mindMapEdgePoint(const QRectF& rect, const QPointF& toward) {
  const QPointF c = rect.center(), d = toward - c;
  if (d.x() == 0 && d.y() == 0) return c;
  const double inf = std::numeric_limits<double>::infinity();
  // For a 100 x 40 box and an offset of (200, 20), tx is 0.25 and ty is 1; the smaller wins and
  // gives (50, 5) from the centre, on the right edge. Infinity rules out an axis without movement.
  const double tx = d.x() == 0 ? inf : (rect.width() / 2) / std::abs(d.x());
  const double ty = d.y() == 0 ? inf : (rect.height() / 2) / std::abs(d.y());
  return c + d * std::min(tx, ty);
}

bool mindMapFillIsDark(const QColor& fill) {
  const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double l = 0.2126 * linear(fill.redF()) + 0.7152 * linear(fill.greenF()) + 0.0722 * linear(fill.blueF());
  // The limit lies at a luminance of about 0.337.
  return (l + 0.05) * (l + 0.05) <= 0.15;
}

MindMapDetail mindMapDetailAt(double scale) {
  // The sizes repeat what the widget's paintEvent draws and must change with it.
  const CanvasStroke grid = canvas_detail::stroke(1, scale), link = canvas_detail::stroke(2, scale);
  MindMapDetail detail;
  detail.pixelGrid = grid.hairline;
  detail.gridCoverage = grid.coverage;
  detail.hairlineLinks = link.hairline;
  detail.linkCoverage = link.coverage;
  detail.plainShadows = canvas_detail::offsetShows(2, scale);
  detail.smoothBoxes = canvas_detail::smoothCorners(8, scale);
  detail.nodeText = canvas_detail::readable(16, scale);
  detail.badgeText = canvas_detail::readable(10, scale);
  return detail;
}

}  // namespace qv
