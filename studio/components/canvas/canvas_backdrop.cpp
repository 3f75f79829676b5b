/*
 * Keeps a drawn background and grid in an image and copies it to the painter on each call. paint
 * compares the asked view and look with those of the image, then reuses it, shifts it or draws it
 * whole. Both drawing paths go through drawArea, which reads the stored view, background and pixel
 * ratio, so these must be set before it is called.
 */
#include "studio/components/canvas/canvas_backdrop.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {
// A whole number of device pixels, or nothing.
std::optional<int> wholePixels(double v) {
  const double r = std::round(v);
  // The tolerance absorbs rounding in the multiplied translation: 3.0000001 counts as 3, while 2.5
  // gives nothing and leads to a full draw.
  if (std::abs(v - r) > 1e-6) return std::nullopt;
  return int(r);
}
}  // namespace

void CanvasBackdrop::drawArea(const QRect& devicePixels, const DrawGrid& drawGrid) {
  const double dpr = m_image.devicePixelRatio();
  // The painter works in logical units, so at ratio 2 a strip 20 pixels wide becomes 10 wide.
  const QRectF logical(QPointF(devicePixels.topLeft()) / dpr, QSizeF(devicePixels.size()) / dpr);
  QPainter p(&m_image);
  p.setClipRect(logical);
  p.fillRect(logical, m_background);
  // Translation comes before scale: a canvas point lands at its position times the scale, plus the
  // translation.
  p.translate(m_view.translation);
  p.scale(m_view.scale, m_view.scale);
  drawGrid(p, m_view.toCanvas(logical));
}

void CanvasBackdrop::paint(QPainter& painter, const CanvasView& view, const QSizeF& size, const QColor& background,
                           quint64 gridKey, const DrawGrid& drawGrid) {
  // The device's pixels per logical pixel, as the painter sees them (a widget rendered into a
  // larger image included).
  const double dpr = std::abs(painter.deviceTransform().m11()) / std::max(1e-9, std::abs(painter.worldTransform().m11()));
  const QSize pixels = (size * dpr).toSize();
  const bool sameLook = m_valid && m_image.size() == pixels && m_image.devicePixelRatio() == dpr &&
                        m_view.scale == view.scale && m_background == background && m_key == gridKey;
  const QPointF shift = (view.translation - m_view.translation) * dpr;
  const std::optional<int> dx = wholePixels(shift.x()), dy = wholePixels(shift.y());
  if (sameLook && view == m_view) {
    // Nothing to draw.
  } else if (sameLook && dx && dy && std::abs(*dx) < pixels.width() && std::abs(*dy) < pixels.height()) {
    // A pan: the old image moved, then the uncovered strips.
    if (m_spare.size() != pixels) m_spare = QImage(pixels, QImage::Format_RGB32);
    // Both images go to ratio 1 for the move, so that the offset counts device pixels; the real
    // ratio is put back after the swap.
    m_spare.setDevicePixelRatio(1);
    {
      // The inner block ends this painter before the images are swapped and drawn on again.
      QPainter move(&m_spare);
      move.setCompositionMode(QPainter::CompositionMode_Source);
      m_image.setDevicePixelRatio(1);
      move.drawImage(QPoint(*dx, *dy), m_image);
    }
    std::swap(m_image, m_spare);
    m_image.setDevicePixelRatio(dpr);
    m_spare.setDevicePixelRatio(dpr);
    m_view = view;
    // A pan by 10 and 0 over 800 by 600 pixels uncovers one strip, 10 by 600, at the left. A
    // diagonal pan uncovers an L shape, which the region splits into rectangles.
    const QRegion uncovered = QRegion(QRect(QPoint(0, 0), pixels)) - QRegion(QRect(QPoint(*dx, *dy), pixels));
    for (const QRect& strip : uncovered) drawArea(strip, drawGrid);
    ++m_scrolls;
  } else {
    if (m_image.size() != pixels) m_image = QImage(pixels, QImage::Format_RGB32);
    m_image.setDevicePixelRatio(dpr);
    // The background and key are stored only here, as a pan is taken only when both are unchanged.
    m_view = view;
    m_background = background;
    m_key = gridKey;
    m_valid = true;
    drawArea(QRect(QPoint(0, 0), pixels), drawGrid);
    ++m_fullDraws;
  }
  // Opaque: copied over whatever was there, without blending.
  const QPainter::CompositionMode mode = painter.compositionMode();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPointF(0, 0), m_image);
  painter.setCompositionMode(mode);
}

}  // namespace qv
