#include "studio/components/hairline_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace qv {

namespace {

// Floor and ceiling of values well within int's range, without a library call.
inline int floorToInt(double v) {
  const int i = int(v);
  return i - (v < i);
}
inline int ceilToInt(double v) {
  const int i = int(v);
  return i + (v > i);
}

// Points along the cubic after `p0`, evenly spaced in its parameter, so many that the chords stay
// within a twentieth of a pixel of the curve: a chord of a span h strays at most h^2/8 times the
// largest second derivative, which is 6 times the larger of the control polygon's two bends.
void flattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, std::vector<QPointF>& out) {
  const QPointF bend1 = p0 - 2 * p1 + p2, bend2 = p1 - 2 * p2 + p3;
  const double bend = std::sqrt(std::max(QPointF::dotProduct(bend1, bend1), QPointF::dotProduct(bend2, bend2)));
  const int steps = std::clamp(int(std::ceil(std::sqrt(bend * 15))), 1, 256);
  for (int i = 1; i <= steps; ++i) {
    const double t = double(i) / steps, u = 1 - t;
    out.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
  }
}

}  // namespace

void HairlinePainter::begin(QPainter& painter, QRgb rgb) {
  // Marks never flushed are dropped, so the buffer is clear again.
  for (int y = m_top; y <= m_bottom; ++y) {
    std::fill_n(m_coverage.data() + qsizetype(y) * m_size.width() + m_left, m_right - m_left + 1, uchar(0));
  }
  m_active = false;
  m_rgb = rgb;
  m_left = m_top = 0;
  m_right = m_bottom = -1;
  if (!painter.device()) return;
  m_ratio = painter.device()->devicePixelRatio();
  const QSize size(int(std::ceil(painter.device()->width() * m_ratio)),
                   int(std::ceil(painter.device()->height() * m_ratio)));
  if (size.isEmpty()) return;
  if (size != m_size) {
    m_size = size;
    m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_coverage.assign(std::size_t(size.width()) * std::size_t(size.height()), 0);
  }
  m_image.setDevicePixelRatio(1);
  // Logical coordinates to the layer's pixels (the layer covers the device from its logical origin).
  m_toDevice = painter.combinedTransform() * QTransform::fromScale(m_ratio, m_ratio);
  m_left = size.width();
  m_top = size.height();
  m_active = true;
}

void HairlinePainter::touch(int left, int top, int right, int bottom) {
  m_left = std::min(m_left, left);
  m_top = std::min(m_top, top);
  m_right = std::max(m_right, right);
  m_bottom = std::max(m_bottom, bottom);
}

QRect HairlinePainter::touched() const {
  if (!m_active || m_right < m_left || m_bottom < m_top) return {};
  return QRect(QPoint(m_left, m_top), QPoint(m_right, m_bottom));
}

inline void HairlinePainter::light(uchar& pixel, uint coverage) const {
  pixel = uchar(pixel + ((255u - pixel) * m_source[coverage] + 127) / 255);
}

// One segment in device pixels: where it crosses the centre of each column (each row when steep),
// it lights the two nearest pixels in proportion. Columns are half-open, so segments that continue
// one another do not light the same column twice. The crossing walks in 32.32 fixed point. The
// caller marks the pixels touched.
void HairlinePainter::plotSegment(QPointF a, QPointF b) {
  const bool steep = std::abs(b.y() - a.y()) > std::abs(b.x() - a.x());
  if (steep) {
    a = QPointF(a.y(), a.x());
    b = QPointF(b.y(), b.x());
  }
  if (a.x() > b.x()) std::swap(a, b);
  const double run = b.x() - a.x();
  if (run <= 0) return;
  const double gradient = (b.y() - a.y()) / run;
  const int majorEnd = steep ? m_size.height() : m_size.width();
  const int minorEnd = steep ? m_size.width() : m_size.height();
  int first = std::max(0, ceilToInt(std::max(a.x(), -2.0) - 0.5));
  int last = std::min(majorEnd, ceilToInt(std::min(b.x(), majorEnd + 2.0) - 0.5));
  if (first >= last) return;
  // The crossing at column m, half a pixel up so that its floor is the upper of the two pixels.
  const auto centre = [&](double m) { return a.y() + gradient * (m + 0.5 - a.x()) - 0.5; };
  const double low = std::min(a.y(), b.y()) - 0.5, high = std::max(a.y(), b.y()) - 0.5;
  if (high < -1 || low >= minorEnd) return;
  // Most segments lie well inside the layer; the others check each pixel, and are first cut to
  // the columns whose upper pixel lies in [-1, minorEnd) (with a column to spare either side).
  const bool inside = low > 0.01 && high < minorEnd - 1.01;
  if (!inside && gradient != 0) {
    const double atTop = first + (-1 - centre(first)) / gradient;
    const double atBottom = first + (minorEnd - centre(first)) / gradient;
    const double from = std::floor(std::min(atTop, atBottom)) - 1, to = std::ceil(std::max(atTop, atBottom)) + 1;
    const int clippedFirst = int(std::clamp(from, double(first), double(last)));
    last = int(std::clamp(to, double(clippedFirst), double(last)));
    first = clippedFirst;
    if (first >= last) return;
  }
  const qsizetype majorStep = steep ? m_size.width() : 1;
  const qsizetype minorStep = steep ? 1 : m_size.width();
  constexpr double kOne = 4294967296.0;  // 2^32
  std::int64_t at = std::int64_t(std::floor(centre(first) * kOne + 0.5));
  const std::int64_t step = std::int64_t(std::floor(gradient * kOne + 0.5));
  uchar* column = m_coverage.data() + first * majorStep;
  const uint* const source = m_source.data();
  const auto light = [source](uchar& pixel, uint coverage) {
    pixel = uchar(pixel + ((255u - pixel) * source[coverage] + 127) / 255);
  };
  if (inside) {
    for (int major = first; major < last; ++major, at += step, column += majorStep) {
      const uint below = uint((std::uint64_t(std::uint32_t(at)) * 255 + 0x80000000u) >> 32);
      uchar* upper = column + int(at >> 32) * minorStep;
      light(upper[0], 255 - below);
      light(upper[minorStep], below);
    }
    return;
  }
  for (int major = first; major < last; ++major, at += step, column += majorStep) {
    const int minor = int(at >> 32);
    const uint below = uint((std::uint64_t(std::uint32_t(at)) * 255 + 0x80000000u) >> 32);
    if (minor >= 0 && minor < minorEnd) light(column[minor * minorStep], 255 - below);
    if (below && minor + 1 >= 0 && minor + 1 < minorEnd) light(column[(minor + 1) * minorStep], below);
  }
}

void HairlinePainter::addPath(const QPainterPath& path, int alpha) {
  if (!m_active || alpha <= 0 || path.isEmpty()) return;
  alpha = std::min(alpha, 255);
  for (uint coverage = 0; coverage < 256; ++coverage) m_source[coverage] = (uint(alpha) * coverage + 127) / 255;
  const QRectF reach = QRectF(QPointF(0, 0), QSizeF(m_size)).adjusted(-2, -2, 2, 2);
  std::vector<QPointF> points;
  QPointF current;
  double left = std::numeric_limits<double>::infinity(), right = -left, top = left, bottom = -left;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element& element = path.elementAt(i);
    const QPointF at = m_toDevice.map(QPointF(element));
    const QPointF start = current;
    current = at;
    if (element.type == QPainterPath::MoveToElement) continue;
    points.clear();
    if (element.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
      const QPointF control = m_toDevice.map(QPointF(path.elementAt(i + 1)));
      current = m_toDevice.map(QPointF(path.elementAt(i + 2)));
      i += 2;
      // A curve stays within the hull of its control points; one that cannot reach the layer is
      // skipped. (A flat hull, as a level or upright curve has, still counts.)
      const double left = std::min({start.x(), at.x(), control.x(), current.x()});
      const double right = std::max({start.x(), at.x(), control.x(), current.x()});
      const double top = std::min({start.y(), at.y(), control.y(), current.y()});
      const double bottom = std::max({start.y(), at.y(), control.y(), current.y()});
      if (right >= reach.left() && left <= reach.right() && bottom >= reach.top() && top <= reach.bottom()) {
        flattenCubic(start, at, control, current, points);
      }
    } else {
      points.push_back(at);
    }
    QPointF from = start;
    for (const QPointF& to : points) {
      plotSegment(from, to);
      from = to;
      left = std::min(left, to.x());
      right = std::max(right, to.x());
      top = std::min(top, to.y());
      bottom = std::max(bottom, to.y());
    }
    if (!points.empty()) {
      left = std::min(left, start.x());
      right = std::max(right, start.x());
      top = std::min(top, start.y());
      bottom = std::max(bottom, start.y());
    }
  }
  // Every lit pixel lies within a pixel of the points' box.
  if (left > right || top > bottom) return;
  const auto clampTo = [](double v, int end) { return std::clamp(v, -2.0, end + 2.0); };
  touch(std::max(0, floorToInt(clampTo(left, m_size.width())) - 1), std::max(0, floorToInt(clampTo(top, m_size.height())) - 1),
        std::min(m_size.width() - 1, floorToInt(clampTo(right, m_size.width())) + 1),
        std::min(m_size.height() - 1, floorToInt(clampTo(bottom, m_size.height())) + 1));
}

bool HairlinePainter::addRoundedRect(const QRectF& rect, double radius, int alpha) {
  if (m_toDevice.type() > QTransform::TxScale) return false;
  if (!m_active || alpha <= 0) return true;
  const QRectF shape = m_toDevice.mapRect(rect.normalized());
  if (shape.isEmpty()) return true;
  // The corners are quarter ellipses, their radii at most half the sides.
  const double rx = std::clamp(radius * std::abs(m_toDevice.m11()), 0.0, shape.width() / 2);
  const double ry = std::clamp(radius * std::abs(m_toDevice.m22()), 0.0, shape.height() / 2);
  const bool rounded = rx > 0 && ry > 0;
  const auto within = [](double v, int end) { return std::clamp(v, -1.0, end + 1.0); };
  const int left = std::max(0, int(std::floor(within(shape.left(), m_size.width()))));
  const int right = std::min(m_size.width() - 1, int(std::ceil(within(shape.right(), m_size.width()))) - 1);
  const int top = std::max(0, int(std::floor(within(shape.top(), m_size.height()))));
  const int bottom = std::min(m_size.height() - 1, int(std::ceil(within(shape.bottom(), m_size.height()))) - 1);
  if (left > right || top > bottom) return true;
  touch(left, top, right, bottom);
  alpha = std::min(alpha, 255);
  for (uint coverage = 0; coverage < 256; ++coverage) m_source[coverage] = (uint(alpha) * coverage + 127) / 255;

  // Each row gathers how much of every pixel the shape covers: the span of the shape across a
  // slice of the row, weighted by the slice's height. Rows clear of the corners take the whole row
  // as one slice; rows through a corner take sixteen, each at the corner's width at its middle.
  const int width = right - left + 1;
  std::vector<double> partial(std::size_t(width) + 1), whole(std::size_t(width) + 1);
  std::vector<uchar> coverage(static_cast<std::size_t>(width));
  const auto addSpan = [&](double from, double to, double weight) {
    from = std::max(from, double(left));
    to = std::min(to, double(right + 1));
    if (from >= to || weight <= 0) return;
    const int first = int(std::floor(from)), last = int(std::floor(to));
    if (first == last) {
      partial[first - left] += (to - from) * weight;
      return;
    }
    partial[first - left] += (first + 1 - from) * weight;
    whole[first + 1 - left] += weight;
    whole[last - left] -= weight;
    if (last <= right) partial[last - left] += (to - last) * weight;
  };
  const auto insetAt = [&](double y) {
    if (!rounded) return 0.0;
    const double into = y < shape.top() + ry ? shape.top() + ry - y : y > shape.bottom() - ry ? y - (shape.bottom() - ry) : 0;
    if (into <= 0) return 0.0;
    const double t = std::min(1.0, into / ry);
    return rx * (1 - std::sqrt(1 - t * t));
  };
  const auto gather = [&](int y) {
    std::fill(partial.begin(), partial.end(), 0.0);
    std::fill(whole.begin(), whole.end(), 0.0);
    const bool clear = y >= shape.top() + ry && y + 1 <= shape.bottom() - ry;
    const int slices = clear ? 1 : 16;
    for (int k = 0; k < slices; ++k) {
      const double from = std::max(shape.top(), y + double(k) / slices);
      const double to = std::min(shape.bottom(), y + double(k + 1) / slices);
      if (from >= to) continue;
      const double inset = insetAt((from + to) / 2);
      addSpan(shape.left() + inset, shape.right() - inset, to - from);
    }
    double running = 0;
    for (int x = 0; x < width; ++x) {
      running += whole[x];
      coverage[x] = uchar(std::clamp(int(std::lround((running + partial[x]) * 255)), 0, 255));
    }
  };
  // What a wholly covered pixel becomes, for each opacity it had.
  std::array<uchar, 256> covered;
  for (uint before = 0; before < 256; ++before) covered[before] = uchar(before + ((255u - before) * m_source[255] + 127) / 255);
  // The clear rows all look alike: gathered once.
  std::vector<uchar> clearRow;
  for (int y = top; y <= bottom; ++y) {
    const bool clear = y >= shape.top() + ry && y + 1 <= shape.bottom() - ry;
    if (clear && !clearRow.empty()) {
      std::copy(clearRow.begin(), clearRow.end(), coverage.begin());
    } else {
      gather(y);
      if (clear) clearRow = coverage;
    }
    uchar* row = m_coverage.data() + qsizetype(y) * m_size.width() + left;
    for (int x = 0; x < width; ++x) {
      const uchar c = coverage[x];
      if (c == 255) {
        row[x] = covered[row[x]];
      } else if (c) {
        light(row[x], c);
      }
    }
  }
  return true;
}

void HairlinePainter::flush(QPainter& painter) {
  const QRect box = touched();
  m_active = false;
  if (box.isEmpty()) return;
  // The touched box becomes the colour at each pixel's opacity (the coverage going back to zero)
  // and is drawn once.
  std::array<QRgb, 256> shade;
  for (uint a = 0; a < 256; ++a) shade[a] = qPremultiply(qRgba(qRed(m_rgb), qGreen(m_rgb), qBlue(m_rgb), int(a)));
  const qsizetype stride = m_image.bytesPerLine() / qsizetype(sizeof(QRgb));
  QRgb* const pixels = reinterpret_cast<QRgb*>(m_image.bits()) + box.top() * stride + box.left();
  for (int y = 0; y < box.height(); ++y) {
    uchar* alpha = m_coverage.data() + qsizetype(box.top() + y) * m_size.width() + box.left();
    QRgb* row = pixels + y * stride;
    int x = 0;
    for (; x + 8 <= box.width(); x += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, alpha + x, 8);
      if (!eight) {
        std::fill_n(row + x, 8, 0u);
        continue;
      }
      for (int i = x; i < x + 8; ++i) row[i] = shade[alpha[i]];
      std::memset(alpha + x, 0, 8);
    }
    for (; x < box.width(); ++x) {
      row[x] = shade[alpha[x]];
      alpha[x] = 0;
    }
  }
  m_left = m_top = 0;
  m_right = m_bottom = -1;
  painter.save();
  painter.resetTransform();
  QImage drawn(reinterpret_cast<const uchar*>(pixels), box.width(), box.height(), m_image.bytesPerLine(),
               QImage::Format_ARGB32_Premultiplied);
  drawn.setDevicePixelRatio(m_ratio);
  painter.drawImage(QPointF(box.left() / m_ratio, box.top() / m_ratio), drawn);
  painter.restore();
}

void paintHairlinePath(QPainter& painter, const QPainterPath& path, const QColor& color, HairlinePainter& layer) {
  if (path.isEmpty() || color.alpha() == 0) return;
  layer.begin(painter, color.rgb());
  layer.addPath(path, color.alpha());
  layer.flush(painter);
}

}  // namespace qv
