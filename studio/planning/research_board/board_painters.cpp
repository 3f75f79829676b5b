/*
 * Strokes the board's overlays and simple shapes. Apart from the marquee, which draws its
 * rectangle directly, a painter first builds lines or a path and then strokes them between save
 * and restore, so the caller's pen and brush come back unchanged. ConnectionPainter is the one
 * with state: it indexes the elements by id when built and finds the ends of its curves through
 * that index.
 */
#include "studio/planning/research_board/board_painters.h"

#include "studio/components/canvas/canvas_view.h"
#include "studio/components/hairline_painter.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Replaces the colour's alpha rather than scaling it, so an opacity that is already there is lost
// unless the caller multiplies it in.
QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(float(opacity));
  return color;
}

QPen strokePen(const QColor& color, double width) {
  QPen pen(color, width);
  // Qt's default square cap would lengthen a line by half the pen width at both ends.
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

const QColor kGridColor = withOpacity(Qt::white, 0.05);
const QColor kPendingColor = withOpacity(QColor::fromRgba(0xFF2196F3), 0.5);
// fromRgba keeps the alpha in the top byte; building a QColor straight from the number would make
// it opaque.
const QColor kGuideColor = QColor::fromRgba(0x88E91E63);
const QColor kMarqueeFill = QColor::fromRgba(0x334FC3F7);
const QColor kMarqueeBorder = QColor::fromRgba(0xFF4FC3F7);

}  // namespace

// ---- grid ----

std::vector<QLineF> BoardGridPainter::lines(const QSizeF& size, const QRectF& exposed) {
  const QRectF area = exposed.intersected(QRectF(QPointF(0, 0), size));
  std::vector<QLineF> out;
  if (area.isEmpty()) return out;
  // Rounds up to the next grid line, so lines keep their place whatever part is exposed: an area
  // from 120 to 230 gets lines at 150 and 200.
  const auto firstStep = [](double from) { return std::max(0.0, std::ceil(from / kBoardGridStep) * kBoardGridStep); };
  // The surface's far edge is excluded but the exposed area's is not: a height of 200 ends with
  // the line at 150, while an area ending at 100 inside it still gets the line at 100.
  for (double y = firstStep(area.top()); y < size.height() && y <= area.bottom(); y += kBoardGridStep) {
    out.emplace_back(area.left(), y, area.right(), y);
  }
  for (double x = firstStep(area.left()); x < size.width() && x <= area.right(); x += kBoardGridStep) {
    out.emplace_back(x, area.top(), x, area.bottom());
  }
  return out;
}

void BoardGridPainter::paint(QPainter& painter, const QSizeF& size, const QRectF& exposed) {
  const auto gridLines = lines(size, exposed);
  painter.save();
  painter.setPen(strokePen(kGridColor, 1));
  painter.drawLines(gridLines.data(), int(gridLines.size()));
  painter.restore();
}

// ---- connections ----

ConnectionPainter::ConnectionPainter(const std::vector<CanvasElement>& elements,
                                     const std::vector<CanvasConnection>& connections,
                                     std::optional<QString> connectingFromId, std::optional<QPointF> pointer,
                                     QColor color)
    : _connections(connections),
      _connectingFromId(std::move(connectingFromId)),
      _pointer(pointer),
      _color(withOpacity(color, 0.4)) {
  // The index points into the caller's vector, so adding or removing elements during the painter's
  // lifetime would leave it dangling.
  _byId.reserve(qsizetype(elements.size()));
  for (const CanvasElement& element : elements) {
    if (!_byId.contains(element.id)) _byId.insert(element.id, &element);  // the first with an id counts
  }
}

QPainterPath ConnectionPainter::bezierPath(QPointF a, QPointF b) {
  // From (0, 0) to (100, 40), m is 50 and the control points are (50, 0) and (50, 40). With equal
  // x values the control points fall on the ends and the curve is a straight vertical line.
  const double m = a.x() + (b.x() - a.x()) / 2;
  QPainterPath path(a);
  path.cubicTo(QPointF(m, a.y()), QPointF(m, b.y()), b);
  return path;
}

QPainterPath ConnectionPainter::connectionsPath() const {
  QPainterPath path;
  for (const CanvasConnection& connection : _connections) {
    const CanvasElement* from = _byId.value(connection.fromId);
    const CanvasElement* to = _byId.value(connection.toId);
    // A connection whose element is gone is skipped and the others are still drawn.
    if (!from || !to) continue;
    path.addPath(bezierPath(from->center(), to->center()));
  }
  return path;
}

std::optional<QPainterPath> ConnectionPainter::pendingPath() const {
  if (!_connectingFromId || !_pointer) return std::nullopt;
  const CanvasElement* from = _byId.value(*_connectingFromId);
  if (!from) return std::nullopt;
  return bezierPath(from->center(), *_pointer);
}

void ConnectionPainter::paint(QPainter& painter, HairlinePainter* hairlineLayer) const {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  if (hairlineLayer) {
    // Each connection leaves the ink of its 2-unit stroke, as the painter's own thin stroke does.
    const double ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // Device pixels covered by one board unit, from the painter's scale and the screen's pixel
    // ratio.
    const double devicePixels = canvasScaleOf(painter.combinedTransform()) * ratio;
    // The part of a one-pixel line that a 2-unit stroke would cover. At a scale of 0.1 and a ratio
    // of 1 that is 0.2, so the alpha of 0.4 drops to 0.08; from a scale of 0.5 on, it stays in
    // full.
    const double share = std::min(1.0, 2 * devicePixels);
    paintHairlinePath(painter, connectionsPath(), withOpacity(_color, _color.alphaF() * share), *hairlineLayer);
  } else {
    painter.setPen(strokePen(_color, 2));
    painter.drawPath(connectionsPath());
  }
  if (const auto pending = pendingPath()) {
    QPen pen = strokePen(kPendingColor, hairlineLayer ? 1 : 2);
    // A cosmetic pen ignores the painter's scale, so the curve being drawn stays visible when the
    // view is zoomed far out.
    pen.setCosmetic(hairlineLayer != nullptr);
    painter.setPen(pen);
    painter.drawPath(*pending);
  }
  painter.restore();
}

// ---- guides ----

std::vector<QLineF> GuidePainter::lines(const std::vector<AlignmentGuide>& guides, const QSizeF& size) {
  std::vector<QLineF> out;
  out.reserve(guides.size());
  for (const AlignmentGuide& guide : guides) {
    if (guide.isVertical) {
      out.emplace_back(guide.position, 0, guide.position, size.height());
    } else {
      out.emplace_back(0, guide.position, size.width(), guide.position);
    }
  }
  return out;
}

void GuidePainter::paint(QPainter& painter, const std::vector<AlignmentGuide>& guides, const QSizeF& size) {
  const auto guideLines = lines(guides, size);
  painter.save();
  painter.setPen(strokePen(kGuideColor, 1));
  painter.drawLines(guideLines.data(), int(guideLines.size()));
  painter.restore();
}

// ---- marquee ----

void MarqueePainter::paint(QPainter& painter, const QRectF& rect) {
  painter.save();
  painter.fillRect(rect, kMarqueeFill);
  // Without this, drawRect would also fill with whatever brush the caller had set, over the
  // translucent fill.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(strokePen(kMarqueeBorder, 1.5));
  painter.drawRect(rect);
  painter.restore();
}

// ---- shapes ----

std::vector<QLineF> ShapeLinePainter::lines(const QSizeF& size, bool hasArrow) {
  const double w = size.width(), mid = size.height() / 2;
  std::vector<QLineF> out{QLineF(0, mid, w, mid)};
  if (hasArrow) {
    // The head has a fixed size and does not grow with the element: at 100 × 40 its strokes run
    // from (100, 20) to (90, 14) and (90, 26).
    out.emplace_back(w, mid, w - 10, mid - 6);
    out.emplace_back(w, mid, w - 10, mid + 6);
  }
  return out;
}

void ShapeLinePainter::paint(QPainter& painter, const QSizeF& size, QColor color, bool hasArrow) {
  const auto shapeLines = lines(size, hasArrow);
  painter.save();
  painter.setPen(strokePen(color, 2));
  painter.drawLines(shapeLines.data(), int(shapeLines.size()));
  painter.restore();
}

QPainterPath ShapeOvalPainter::path(const QSizeF& size) {
  QPainterPath path;
  path.addEllipse(QRectF(QPointF(0, 0), size));
  return path;
}

void ShapeOvalPainter::paint(QPainter& painter, const QSizeF& size, QColor color) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  // The pen is centred on the ellipse, so one unit of the stroke falls outside the element's box.
  painter.setPen(strokePen(color, 2));
  painter.drawPath(path(size));
  painter.restore();
}

}  // namespace qv
