/*
 * Draws small outline icons from line, arc and path strokes, without image files. paintLineIcon
 * maps a 24 by 24 grid onto the given box and strokes the chosen shape there in one colour;
 * lineIcon calls it on a transparent pixmap and wraps the result in a QIcon. New shapes therefore
 * only need grid coordinates, whatever size they are shown at.
 */
#include "studio/collaboration/collaboration_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qv {

void paintLineIcon(QPainter& p, LineIcon icon, const QRectF& box, const QColor& color) {
  // Paired with restore() at the end, so the caller's transform, pen and brush come back
  // unchanged; a case must leave through break, not return.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 24-unit grid, scaled to the box.
  p.translate(box.topLeft());
  // The scale applies to the pen as well: the 2.0 stroke is 2 units wide in a 24 box and 4 in a 48
  // box. A box that is not square stretches the icon.
  p.scale(box.width() / 24.0, box.height() / 24.0);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (icon) {
    case LineIcon::people:
      p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
      // Arc angles are in sixteenths of a degree. Sweeping 180 from 0 draws only the upper half of
      // the ellipse, so the shoulders end at y 20 although the rectangle reaches 26.
      p.drawArc(QRectF(2, 14, 14, 12), 0, 180 * 16);
      p.drawEllipse(QPointF(17, 9), 2.5, 2.5);
      p.drawArc(QRectF(14, 15, 9, 9), 0, 180 * 16);
      break;
    case LineIcon::send:
      p.drawPolygon(QPolygonF({QPointF(3, 4), QPointF(21, 12), QPointF(3, 20), QPointF(6, 12)}));
      p.drawLine(QPointF(6, 12), QPointF(13, 12));
      break;
    case LineIcon::close:
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case LineIcon::bell: {
      QPainterPath bell;
      bell.moveTo(5, 17);
      bell.lineTo(19, 17);
      bell.cubicTo(17, 15, 17, 13, 17, 10);
      bell.cubicTo(17, 4, 7, 4, 7, 10);
      bell.cubicTo(7, 13, 7, 15, 5, 17);
      p.drawPath(bell);
      // Starting at 180 degrees gives the lower half instead, which hangs the clapper under the
      // bell.
      p.drawArc(QRectF(10, 18, 4, 3), 180 * 16, 180 * 16);
      break;
    }
    case LineIcon::sweep:
      p.drawLine(QPointF(15, 3), QPointF(10, 13));
      p.drawPolygon(QPolygonF({QPointF(6, 12), QPointF(14, 15), QPointF(12, 21), QPointF(3, 19)}));
      p.drawLine(QPointF(17, 17), QPointF(21, 17));
      p.drawLine(QPointF(16, 20), QPointF(21, 20));
      break;
    case LineIcon::folderOpen:
      p.drawPolyline(QPolygonF({QPointF(3, 18), QPointF(3, 6), QPointF(9, 6), QPointF(11, 8), QPointF(19, 8),
                                QPointF(19, 11)}));
      p.drawPolygon(QPolygonF({QPointF(3, 18), QPointF(6, 11), QPointF(22, 11), QPointF(19, 18)}));
      break;
    case LineIcon::bookOpen:
      p.drawPolygon(QPolygonF({QPointF(2, 5), QPointF(9, 5), QPointF(12, 7), QPointF(12, 20), QPointF(9, 18),
                               QPointF(2, 18)}));
      // The second page mirrors the first about x = 12, so 9 becomes 15 and 2 becomes 22; move a
      // point in both.
      p.drawPolygon(QPolygonF({QPointF(22, 5), QPointF(15, 5), QPointF(12, 7), QPointF(12, 20), QPointF(15, 18),
                               QPointF(22, 18)}));
      break;
    case LineIcon::history:
      // The negative sweep runs clockwise from 200 degrees through 320, leaving a 40 degree gap at
      // the lower left, near the arrowhead drawn next.
      p.drawArc(QRectF(4, 4, 16, 16), 200 * 16, -320 * 16);
      p.drawPolyline(QPolygonF({QPointF(2, 9), QPointF(4.5, 12), QPointF(7, 9)}));
      p.drawPolyline(QPolygonF({QPointF(12, 8), QPointF(12, 12), QPointF(15, 14)}));
      break;
    case LineIcon::bookPages:
      p.drawRect(QRectF(5, 3, 14, 18));
      p.drawLine(QPointF(9, 3), QPointF(9, 21));
      p.drawLine(QPointF(12, 8), QPointF(16, 8));
      p.drawLine(QPointF(12, 12), QPointF(16, 12));
      break;
    case LineIcon::article:
      p.drawRoundedRect(QRectF(4, 3, 16, 18), 2, 2);
      for (double y : {8.0, 12.0, 16.0}) p.drawLine(QPointF(8, y), QPointF(16, y));
      break;
    case LineIcon::tree:
      p.drawRect(QRectF(9, 2, 6, 5));
      p.drawRect(QRectF(2, 17, 6, 5));
      p.drawRect(QRectF(16, 17, 6, 5));
      p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(5, 12), QPointF(5, 17)}));
      p.drawPolyline(QPolygonF({QPointF(12, 12), QPointF(19, 12), QPointF(19, 17)}));
      break;
    case LineIcon::globe:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      p.drawEllipse(QRectF(8, 3, 8, 18));
      p.drawLine(QPointF(3, 12), QPointF(21, 12));
      break;
    case LineIcon::timeline:
      p.drawLine(QPointF(2, 12), QPointF(22, 12));
      for (double x : {5.0, 12.0, 19.0}) p.drawEllipse(QPointF(x, 12), 2, 2);
      break;
    case LineIcon::flask:
      p.drawPolygon(QPolygonF({QPointF(9, 3), QPointF(15, 3), QPointF(15, 9), QPointF(20, 20), QPointF(4, 20),
                               QPointF(9, 9)}));
      p.drawLine(QPointF(7, 14), QPointF(17, 14));
      break;
    case LineIcon::checkCircle:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      p.drawPolyline(QPolygonF({QPointF(8, 12), QPointF(11, 15), QPointF(16, 9)}));
      break;
    case LineIcon::cloudUpload:
    case LineIcon::cloud: {
      QPainterPath cloud;
      cloud.moveTo(7, 19);
      cloud.cubicTo(1, 19, 1, 11, 7, 11);
      cloud.cubicTo(8, 4, 17, 4, 18, 10);
      cloud.cubicTo(23, 10, 23, 19, 17, 19);
      cloud.closeSubpath();
      p.drawPath(cloud);
      // Both clouds share the outline above; only the upload one gets the arrow.
      if (icon == LineIcon::cloudUpload) {
        p.drawLine(QPointF(12, 17), QPointF(12, 11));
        p.drawPolyline(QPolygonF({QPointF(9.5, 13.5), QPointF(12, 11), QPointF(14.5, 13.5)}));
      }
      break;
    }
  }
  p.restore();
}

QIcon lineIcon(LineIcon icon, const QColor& color, int size) {
  // Holds two pixels per unit for sharp display on dense screens: size 18 makes a 36 by 36 pixmap
  // that is still drawn as 0 to 18. The ratio has to be set before the painter opens, or the icon
  // would fill only a quarter of it.
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2.0);
  // A new pixmap's contents are undefined until filled.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintLineIcon(painter, icon, QRectF(0, 0, size, size), color);
  // Painting has to end before the pixmap is copied into the icon.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace qv
