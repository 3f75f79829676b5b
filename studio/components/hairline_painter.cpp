#include "studio/components/hairline_painter.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qv {

namespace {

// The opacity the strokes leave on each pixel. All strokes share one colour, so composited one
// over another they leave that colour at opacity 1 - (1 - a1)(1 - a2)..., which one byte holds.
struct Cover {
  uchar* bits;
  int width;
  int height;
  std::array<uchar, 256> source;  // the opacity one stroke leaves at each coverage
  int top, bottom;                // rows touched, inclusive
};

void plot(Cover& cover, int x, int y, uint coverage) {
  if (x < 0 || y < 0 || x >= cover.width || y >= cover.height) return;
  uchar& pixel = cover.bits[qsizetype(y) * cover.width + x];
  pixel = uchar(pixel + ((255u - pixel) * cover.source[coverage] + 127) / 255);
}

// One segment in device pixels: where it crosses the centre of each column (each row when steep),
// it lights the two nearest pixels in proportion. Columns are half-open, so segments that continue
// one another do not light the same column twice.
void plotSegment(Cover& cover, QPointF a, QPointF b) {
  const bool steep = std::abs(b.y() - a.y()) > std::abs(b.x() - a.x());
  if (steep) {
    a = QPointF(a.y(), a.x());
    b = QPointF(b.y(), b.x());
  }
  if (a.x() > b.x()) std::swap(a, b);
  const double run = b.x() - a.x();
  if (run <= 0) return;
  const double gradient = (b.y() - a.y()) / run;
  const int majorEnd = steep ? cover.height : cover.width;
  const int minorEnd = steep ? cover.width : cover.height;
  const int first = std::max(0, int(std::ceil(a.x() - 0.5)));
  const int last = std::min(majorEnd, int(std::ceil(b.x() - 0.5)));
  if (first >= last) return;
  if (steep) {
    cover.top = std::max(0, std::min(cover.top, first));
    cover.bottom = std::min(cover.height - 1, std::max(cover.bottom, last - 1));
  } else {
    cover.top = std::max(0, std::min(cover.top, int(std::floor(std::min(a.y(), b.y()) - 0.5))));
    cover.bottom = std::min(cover.height - 1, std::max(cover.bottom, int(std::floor(std::max(a.y(), b.y()) - 0.5)) + 1));
  }
  for (int major = first; major < last; ++major) {
    const double centre = a.y() + gradient * (major + 0.5 - a.x()) - 0.5;
    const double floorCentre = std::floor(centre);
    if (floorCentre < -1 || floorCentre >= minorEnd) continue;
    const int minor = int(floorCentre);
    const uint below = uint((centre - floorCentre) * 255 + 0.5);
    if (steep) {
      plot(cover, minor, major, 255 - below);
      plot(cover, minor + 1, major, below);
    } else {
      plot(cover, major, minor, 255 - below);
      plot(cover, major, minor + 1, below);
    }
  }
}

// Points along the cubic after `p0`, about one every six device pixels of its control polygon.
void flattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, std::vector<QPointF>& out) {
  const double reach = QLineF(p0, p1).length() + QLineF(p1, p2).length() + QLineF(p2, p3).length();
  const int steps = std::clamp(int(reach / 6), 1, 256);
  for (int i = 1; i <= steps; ++i) {
    const double t = double(i) / steps, u = 1 - t;
    out.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
  }
}

}  // namespace

void paintHairlinePath(QPainter& painter, const QPainterPath& path, const QColor& color, QImage& layer) {
  if (path.isEmpty() || !painter.device() || color.alpha() == 0) return;
  const double ratio = painter.device()->devicePixelRatio();
  const QSize size(int(std::ceil(painter.device()->width() * ratio)), int(std::ceil(painter.device()->height() * ratio)));
  if (size.isEmpty()) return;
  if (layer.size() != size || layer.format() != QImage::Format_ARGB32_Premultiplied) {
    layer = QImage(size, QImage::Format_ARGB32_Premultiplied);
  }
  layer.setDevicePixelRatio(1);
  std::vector<uchar> opacity(std::size_t(size.width()) * std::size_t(size.height()), 0);
  Cover cover{opacity.data(), size.width(), size.height(), {}, size.height(), -1};
  for (uint coverage = 0; coverage < 256; ++coverage) cover.source[coverage] = uchar((uint(color.alpha()) * coverage + 127) / 255);
  // Logical coordinates to the layer's pixels (the layer covers the device from its logical origin).
  const QTransform toDevice = painter.combinedTransform() * QTransform::fromScale(ratio, ratio);
  const QRectF reach = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(-2, -2, 2, 2);
  std::vector<QPointF> points;
  QPointF current;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element& element = path.elementAt(i);
    const QPointF at = toDevice.map(QPointF(element));
    const QPointF start = current;
    current = at;
    if (element.type == QPainterPath::MoveToElement) continue;
    points.clear();
    if (element.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
      const QPointF control = toDevice.map(QPointF(path.elementAt(i + 1)));
      current = toDevice.map(QPointF(path.elementAt(i + 2)));
      i += 2;
      // A curve stays within the hull of its control points; one that cannot reach the layer is skipped.
      if (QPolygonF({start, at, control, current}).boundingRect().intersects(reach)) {
        flattenCubic(start, at, control, current, points);
      }
    } else {
      points.push_back(at);
    }
    QPointF from = start;
    for (const QPointF& to : points) {
      plotSegment(cover, from, to);
      from = to;
    }
  }
  if (cover.bottom < cover.top) return;
  // The touched rows become the colour at each pixel's opacity; the layer is drawn from the first.
  const QRgb opaque = color.rgb() | 0xFF000000u;
  for (int y = cover.top; y <= cover.bottom; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
    const uchar* alpha = opacity.data() + qsizetype(y) * size.width();
    for (int x = 0; x < size.width(); ++x) row[x] = alpha[x] ? qPremultiply(qRgba(qRed(opaque), qGreen(opaque), qBlue(opaque), alpha[x])) : 0;
  }
  painter.save();
  painter.resetTransform();
  QImage band(layer.constScanLine(cover.top), size.width(), cover.bottom - cover.top + 1, layer.bytesPerLine(),
             QImage::Format_ARGB32_Premultiplied);
  band.setDevicePixelRatio(ratio);
  painter.drawImage(QPointF(0, cover.top / ratio), band);
  painter.restore();
}

}  // namespace qv
