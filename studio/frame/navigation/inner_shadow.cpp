#include "studio/frame/navigation/inner_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qv {

namespace {

// Widths of three box blurs that together come close to a Gaussian of `sigma` (each odd).
std::vector<int> boxWidths(double sigma) {
  const int passes = 3;
  const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
  int lower = int(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  lower = std::max(1, lower);
  const int upper = lower + 2;
  const int lowerCount = int(std::lround((12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) /
                                         (-4.0 * lower - 4)));
  std::vector<int> widths;
  for (int i = 0; i < passes; ++i) widths.push_back(i < lowerCount ? lower : upper);
  return widths;
}

// The mean of a box `width` pixels wide for every sum it can hold, rounded to the nearest the same way
// on both sides of a symmetric input. Looked up rather than divided: four divisions a pixel were most of
// the blur's time.
std::vector<std::uint8_t> boxMeans(int width) {
  const int window = 2 * (width / 2) + 1;
  std::vector<std::uint8_t> means(static_cast<std::size_t>(255 * window + 1));
  for (std::size_t sum = 0; sum < means.size(); ++sum) {
    means[sum] = static_cast<std::uint8_t>((2 * int(sum) + width) / (2 * width));
  }
  return means;
}

// One box blur along a line of `w` pixels, from `line` into `row` (apart), with running sums so that
// its cost does not grow with the width; pixels beyond the ends count as transparent. A shadow's canvas
// is mostly transparent: where the window holds nothing, the run up to the next visible pixel is
// cleared at once; where it slides along one colour, the mean is copied on.
void boxPassRow(const QRgb* line, QRgb* row, int w, int width, const std::uint8_t* means) {
  const int radius = width / 2;
  const int window = 2 * radius + 1;
  int a = 0, r = 0, g = 0, b = 0;
  auto add = [&](int i, int sign) {
    const QRgb p = line[i];
    a += sign * qAlpha(p);
    r += sign * qRed(p);
    g += sign * qGreen(p);
    b += sign * qBlue(p);
  };
  // The sums hold the pixels from x - radius to x + radius - 1 at the top of each step.
  for (int i = 0; i < std::min(radius, w); ++i) add(i, 1);
  int x = 0;
  while (x < w) {
    if ((a | r | g | b) == 0) {
      int next = x + radius;
      while (next < w && line[next] == 0) ++next;
      const int end = std::min(next - radius, w);
      if (end > x) {
        std::fill(row + x, row + end, QRgb(0));
        x = end;
        continue;
      }
    }
    if (x + radius < w) add(x + radius, 1);
    const QRgb mean = qRgba(means[r], means[g], means[b], means[a]);
    row[x] = mean;
    // While the pixel entering the window at the next step equals the one leaving it at this one, the
    // sums, and so the mean, stay as they are: along a band of one colour the pass only copies.
    if (x - radius >= 0) {
      // `leaving` stays below w - window, so that a pixel still enters after it leaves.
      int leaving = x - radius;
      const int from = leaving;
      while (leaving < w - window && line[leaving + window] == line[leaving]) ++leaving;
      const int copies = leaving - from;
      std::fill(row + x + 1, row + x + 1 + copies, mean);
      x += copies;
    }
    if (x - radius >= 0) add(x - radius, -1);
    ++x;
  }
}

// One box pass: its width and the means of its sums.
struct BoxPass {
  int width;
  std::vector<std::uint8_t> means;
};

// The box passes one after the other along a line of `n` pixels, from `in` into `out`, through two
// scratch lines of at least `n`.
void boxPasses(const QRgb* in, QRgb* out, int n, const std::vector<BoxPass>& passes, QRgb* scratchA,
               QRgb* scratchB) {
  if (passes.empty()) {
    std::copy(in, in + n, out);
    return;
  }
  const QRgb* from = in;
  for (std::size_t i = 0; i < passes.size(); ++i) {
    QRgb* to = i + 1 == passes.size() ? out : (from == scratchA ? scratchB : scratchA);
    boxPassRow(from, to, n, passes[i].width, passes[i].means.data());
    from = to;
  }
}

// The box passes of `widths` along the rows and then along the columns of a premultiplied ARGB image,
// returning the part over `area`. A shadow's canvas repeats most of its rows, and most of its columns
// once those are blurred, and its result repeats most of its rows again: each line is worked out once
// and the lines the same as their neighbour take its result. A row the same as the one above blurs the
// same; a column the same as the one left of it, in every distinct blurred row, blurs the same; a
// result row the same as the one above in every distinct blurred column is a copy of it.
QImage boxBlurred(const QImage& source, const std::vector<int>& widths, const QRect& area) {
  QImage out(area.size(), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  const int w = source.width();
  const int h = source.height();
  std::vector<BoxPass> passes;
  for (int width : widths) {
    if (width / 2 > 0) passes.push_back({width, boxMeans(width)});
  }
  const std::size_t longest = static_cast<std::size_t>(std::max(w, h));
  std::vector<QRgb> scratchA(longest), scratchB(longest);

  // The distinct rows, blurred along, and which of them each source row is.
  std::vector<int> rowOf(static_cast<std::size_t>(h));
  std::vector<QRgb> rows;
  int rowCount = 0;
  const QRgb* previous = nullptr;
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    if (previous && std::equal(line, line + w, previous)) {
      rowOf[size_t(y)] = rowCount - 1;
      continue;
    }
    rows.resize(rows.size() + size_t(w));
    boxPasses(line, rows.data() + size_t(rowCount) * size_t(w), w, passes, scratchA.data(), scratchB.data());
    rowOf[size_t(y)] = rowCount++;
    previous = line;
  }

  // The distinct columns over the area, blurred down, and runs of columns that take the same one.
  struct Run {
    int from, to, column;
  };
  std::vector<Run> runs;
  std::vector<QRgb> columns;
  std::vector<QRgb> column(static_cast<std::size_t>(h));
  int columnCount = 0;
  for (int x = area.left(); x <= area.right(); ++x) {
    bool same = x > area.left();
    for (int k = 0; same && k < rowCount; ++k) {
      const QRgb* row = rows.data() + size_t(k) * size_t(w);
      same = row[x] == row[x - 1];
    }
    if (same) {
      runs.back().to = x - area.left() + 1;
      continue;
    }
    for (int y = 0; y < h; ++y) column[size_t(y)] = rows[size_t(rowOf[size_t(y)]) * size_t(w) + size_t(x)];
    columns.resize(columns.size() + size_t(h));
    boxPasses(column.data(), columns.data() + size_t(columnCount) * size_t(h), h, passes, scratchA.data(),
              scratchB.data());
    runs.push_back({x - area.left(), x - area.left() + 1, columnCount++});
  }

  for (int y = area.top(); y <= area.bottom(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y - area.top()));
    bool same = y > area.top();
    for (int c = 0; same && c < columnCount; ++c) {
      const QRgb* blurred = columns.data() + size_t(c) * size_t(h);
      same = blurred[y] == blurred[y - 1];
    }
    if (same) {
      const QRgb* above = reinterpret_cast<const QRgb*>(out.constScanLine(y - 1 - area.top()));
      std::copy(above, above + area.width(), row);
      continue;
    }
    for (const Run& run : runs) {
      std::fill(row + run.from, row + run.to, columns[size_t(run.column) * size_t(h) + size_t(y)]);
    }
  }
  return out;
}

QPainterPath roundedPath(const QRectF& r, const CornerRadii& radii) {
  QPainterPath path;
  const double tl = radii[0], tr = radii[1], br = radii[2], bl = radii[3];
  path.moveTo(r.left() + tl, r.top());
  path.lineTo(r.right() - tr, r.top());
  path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  path.lineTo(r.right(), r.bottom() - br);
  path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(r.left() + bl, r.bottom());
  path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(r.left(), r.top() + tl);
  path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  path.closeSubpath();
  return path;
}

// Blurs `ring` drawn in `color` on a canvas large enough that the blur does not clip at its edges,
// then returns the part over (0, 0, size).
QImage blurredFill(const QSize& size, const QPainterPath& ring, const QColor& color, double blur, int margin) {
  QImage canvas(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(margin, margin);
    p.fillPath(ring, color);
  }
  return gaussianBlur(canvas, blur, QRect(QPoint(margin, margin), size));
}

}  // namespace

QImage gaussianBlur(const QImage& source, double sigma, const QRect& area) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QRect part = area.isNull() ? image.rect() : area & image.rect();
  if (image.isNull() || part.isEmpty()) return {};
  if (sigma <= 0) return part == image.rect() ? image : image.copy(part);
  // Three box blurs each way: within a few levels of a true Gaussian, at a cost that does not grow with
  // sigma (the rail's frame is blurred while the first frame paints).
  return boxBlurred(image, boxWidths(sigma), part);
}

QImage innerShadowImage(const QSize& size, const CornerRadii& radii, const QColor& color, double blur,
                        const QPointF& offset) {
  if (color.alpha() == 0 || size.isEmpty()) return {};
  const QRectF r(QPointF(0, 0), QSizeF(size));
  const double grow = 2 * blur + std::hypot(offset.x(), offset.y()) + 2;
  QPainterPath outer;
  outer.addRect(r.adjusted(-grow, -grow, grow, grow));
  const QPainterPath hole = roundedPath(r, radii).translated(offset);
  const QImage shadow = blurredFill(size, outer.subtracted(hole), color, blur, int(std::ceil(grow)));
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipPath(roundedPath(r, radii));
  p.drawImage(0, 0, shadow);
  return out;
}

QImage innerShadowContainerImage(const QSize& size, double radius, const QColor& background, const QColor& shadow,
                                 double blur, double spread, const QPointF& offset) {
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  if (size.isEmpty()) return out;
  const QRectF r(QPointF(0, 0), QSizeF(size));
  const CornerRadii all{radius, radius, radius, radius};
  const QPainterPath outer = roundedPath(r, all);
  const double inner = std::clamp(radius - spread, 0.0, radius);
  const QPainterPath hole =
      roundedPath(r.adjusted(spread, spread, -spread, -spread).translated(offset), {inner, inner, inner, inner});
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(outer, background);
  if (shadow.alpha() > 0) {
    p.setClipPath(outer);
    p.drawImage(0, 0, blurredFill(size, outer.subtracted(hole), shadow, blur, int(std::ceil(3 * blur + 2))));
  }
  return out;
}

namespace {

class ShadowOverlay : public QWidget {
 public:
  explicit ShadowOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  CornerRadii radii{};
  QColor color;
  double blur = 0;
  QPointF offset;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (color.alpha() == 0) return;
    // Kept while the look and the size stay: the item under it repaints at every step of its hover glide.
    const Look look{size(), radii, color, blur, offset};
    if (!(look == m_drawn)) {
      m_image = innerShadowImage(look.size, radii, color, blur, offset);
      m_drawn = look;
    }
    if (m_image.isNull()) return;
    QPainter(this).drawImage(0, 0, m_image);
  }

 private:
  struct Look {
    QSize size;
    CornerRadii radii{};
    QColor color;
    double blur = 0;
    QPointF offset;
    bool operator==(const Look&) const = default;
  };
  Look m_drawn;
  QImage m_image;
};

}  // namespace

InnerShadow::InnerShadow(QWidget* child, CornerRadii radii, QColor color, double blur, QPointF offset, QWidget* parent)
    : QWidget(parent), m_child(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  m_overlay = new ShadowOverlay(this);
  setShadow(radii, color, blur, offset);
}

void InnerShadow::setShadow(CornerRadii radii, QColor color, double blur, QPointF offset) {
  auto* overlay = static_cast<ShadowOverlay*>(m_overlay);
  const bool same = overlay->radii == radii && overlay->color == color && overlay->blur == blur &&
                    overlay->offset == offset;
  overlay->radii = radii;
  overlay->color = color;
  overlay->blur = blur;
  overlay->offset = offset;
  overlay->raise();
  if (!same) overlay->update();
}

void InnerShadow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_overlay->setGeometry(rect());
  m_overlay->raise();
}

InnerShadowContainer::InnerShadowContainer(QWidget* child, double radius, QColor background, QColor shadow,
                                           double blur, double spread, QPointF offset, QWidget* parent)
    : QWidget(parent),
      m_radius(radius),
      m_background(background),
      m_shadow(shadow),
      m_blur(blur),
      m_spread(spread),
      m_offset(offset) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
}

void InnerShadowContainer::paintEvent(QPaintEvent*) {
  // Worked out again only when the size changes: hovering a rail button repaints the frame under it.
  if (m_image.size() != size()) {
    m_image = innerShadowContainerImage(size(), m_radius, m_background, m_shadow, m_blur, m_spread, m_offset);
  }
  QPainter(this).drawImage(0, 0, m_image);
}

}  // namespace qv
