#pragma once

// What the board canvas draws itself rather than from view parts: the background grid, the
// connections, the alignment guides, the marquee and the line and ellipse shapes. Each painter
// hands out the geometry it strokes, so its shapes can be checked without looking at pixels.

#include "studio/planning/research_board/board_geometry.h"
#include "studio/planning/research_board/research_board_models.h"

#include <QColor>
#include <QHash>
#include <QLineF>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace qv {

class HairlinePainter;

// Lines every 50 units over a surface of `size`, white at 5 %.
class BoardGridPainter {
 public:
  // Horizontal lines first, then vertical ones, each only where it crosses `exposed`.
  static std::vector<QLineF> lines(const QSizeF& size, const QRectF& exposed);
  static void paint(QPainter& painter, const QSizeF& size, const QRectF& exposed);
};

// Curves from the centre of each connection's start element to the centre of its end element, and
// the one being drawn from an element to the pointer. Labels and connection colours are not drawn.
class ConnectionPainter {
 public:
  // Borrows the lists for its lifetime.
  ConnectionPainter(const std::vector<CanvasElement>& elements, const std::vector<CanvasConnection>& connections,
                    std::optional<QString> connectingFromId, std::optional<QPointF> pointer, QColor color);

  // Leaves `a` and arrives at `b` horizontally: control points (m, a.y) and (m, b.y), m half way.
  static QPainterPath bezierPath(QPointF a, QPointF b);
  // The stored connections whose two ends exist, in list order.
  QPainterPath connectionsPath() const;
  // The connection being drawn; none without a pointer or a start element.
  std::optional<QPainterPath> pendingPath() const;
  // With a layer, for views zoomed far out, the stored connections are antialiased hairlines one
  // device pixel wide with the ink of their 2-unit stroke (paintHairlinePath, which keeps the
  // layer's memory between frames).
  void paint(QPainter& painter, HairlinePainter* hairlineLayer = nullptr) const;

 private:
  const std::vector<CanvasConnection>& _connections;
  QHash<QString, const CanvasElement*> _byId;
  std::optional<QString> _connectingFromId;
  std::optional<QPointF> _pointer;
  QColor _color;
};

// Each guide across the whole surface.
class GuidePainter {
 public:
  static std::vector<QLineF> lines(const std::vector<AlignmentGuide>& guides, const QSizeF& size);
  static void paint(QPainter& painter, const std::vector<AlignmentGuide>& guides, const QSizeF& size);
};

// The selection rectangle: filled, then outlined.
class MarqueePainter {
 public:
  static void paint(QPainter& painter, const QRectF& rect);
};

// A line across the middle of the element, with an arrow head at the right end when asked.
class ShapeLinePainter {
 public:
  static std::vector<QLineF> lines(const QSizeF& size, bool hasArrow);
  static void paint(QPainter& painter, const QSizeF& size, QColor color, bool hasArrow);
};

// The ellipse inscribed in the element.
class ShapeOvalPainter {
 public:
  static QPainterPath path(const QSizeF& size);
  static void paint(QPainter& painter, const QSizeF& size, QColor color);
};

}  // namespace qv
