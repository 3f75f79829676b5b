/*
 * Draws shadows that fall inward from the edge of a box. Two image functions subtract a shifted
 * hole from an outer shape, blur what is left on an enlarged canvas and clip it to the box.
 * InnerShadow lays that image over its child through an overlay widget, while InnerShadowContainer
 * paints background and shadow behind its child. Images are computed again at each paint, so the
 * cost grows with the widget's size and the blur.
 */
#include "studio/components/navigation/inner_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

// Cuts the curve off at three sigma, with at least one pixel on each side: sigma 6 gives radius 18
// and 37 weights. Sigma must be above zero because it is a divisor; gaussianBlur returns early
// otherwise.
std::vector<float> gaussianKernel(double sigma) {
  const int radius = std::max(1, int(std::ceil(sigma * 3)));
  std::vector<float> kernel(size_t(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double v = std::exp(-(i * i) / (2 * sigma * sigma));
    kernel[size_t(i + radius)] = float(v);
    sum += v;
  }
  // Makes the weights add up to 1, so an evenly coloured area keeps its brightness.
  for (float& v : kernel) v = float(v / sum);
  return kernel;
}

// One pass along rows (horizontal) or columns; pixels beyond the edge count as transparent.
QImage blurPass(const QImage& in, const std::vector<float>& kernel, bool horizontal) {
  QImage out(in.size(), QImage::Format_ARGB32_Premultiplied);
  const int radius = int(kernel.size() / 2);
  const int w = in.width();
  const int h = in.height();
  for (int y = 0; y < h; ++y) {
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      float a = 0, r = 0, g = 0, b = 0;
      for (int k = -radius; k <= radius; ++k) {
        const int sx = horizontal ? x + k : x;
        const int sy = horizontal ? y : y + k;
        // The weights are not rescaled for skipped samples, so pixels near an edge fade out.
        // blurredFill adds its margin to keep that fading outside the part it returns.
        if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
        const QRgb p = reinterpret_cast<const QRgb*>(in.constScanLine(sy))[sx];
        const float wgt = kernel[size_t(k + radius)];
        // Plain averaging works because the channels are premultiplied; a transparent pixel adds
        // no colour of its own.
        a += wgt * qAlpha(p);
        r += wgt * qRed(p);
        g += wgt * qGreen(p);
        b += wgt * qBlue(p);
      }
      dst[x] = qRgba(int(std::lround(r)), int(std::lround(g)), int(std::lround(b)), int(std::lround(a)));
    }
  }
  return out;
}

// Runs clockwise from the top left, with radii in the order top left, top right, bottom right,
// bottom left. Each arc is cut from a circle's bounding square of side twice the radius, and a
// negative sweep means clockwise in Qt.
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
  const QImage blurred = gaussianBlur(canvas, blur);
  // Undoes the translate above: canvas pixel (margin, margin) becomes (0, 0).
  return blurred.copy(margin, margin, size.width(), size.height());
}

}  // namespace

QImage gaussianBlur(const QImage& source, double sigma) {
  // Converted before the early return, so the result is premultiplied even without a blur.
  // blurPass reads raw 32-bit pixels and depends on this.
  QImage in = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (sigma <= 0 || in.isNull()) return in;
  const auto kernel = gaussianKernel(sigma);
  // A Gaussian splits into a row pass and a column pass. Radius 18 then takes 37 + 37 samples a
  // pixel instead of 37 × 37 = 1369.
  return blurPass(blurPass(in, kernel, true), kernel, false);
}

QImage innerShadowImage(const QSize& size, const CornerRadii& radii, const QColor& color, double blur,
                        const QPointF& offset) {
  if (color.alpha() == 0 || size.isEmpty()) return {};
  const QRectF r(QPointF(0, 0), QSizeF(size));
  // Leaves room for two sigmas of blur plus the shift of the hole. Blur 6 and offset (0, 1.5) give
  // 12 + 1.5 + 2 = 15.5, so the canvas margin is 16.
  const double grow = 2 * blur + std::hypot(offset.x(), offset.y()) + 2;
  QPainterPath outer;
  outer.addRect(r.adjusted(-grow, -grow, grow, grow));
  // Moving the hole down thickens the shadow along the top edge.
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
  // Inner corners shrink with the spread: radius 12 and spread 2 give 10, and a spread above the
  // radius gives square corners.
  const double inner = std::clamp(radius - spread, 0.0, radius);
  // Spread 2 with offset (-6, 2) leaves a ring 8 px wide on the right and 4 px at the top, with
  // nothing on the left or at the bottom.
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
    // The overlay covers the child and would otherwise take its clicks.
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
    const QImage image = innerShadowImage(size(), radii, color, blur, offset);
    if (image.isNull()) return;
    QPainter(this).drawImage(0, 0, image);
  }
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
  // Compared before the fields are overwritten, so a call with unchanged values asks for no
  // repaint.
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
  // The overlay is not in the layout, so its size has to follow the widget here.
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
  QPainter(this).drawImage(
      0, 0, innerShadowContainerImage(size(), m_radius, m_background, m_shadow, m_blur, m_spread, m_offset));
}

}  // namespace qv
