#pragma once

// The background and grid of a canvas, drawn once into an image that each frame copies: they change
// with the view, the viewport and the colours, never with a drag. A pan by whole device pixels moves
// the image and draws only the strips it uncovers, so a panning frame does not draw the grid anew.

#include "studio/components/canvas/canvas_view.h"

#include <QColor>
#include <QImage>

#include <functional>
#include <optional>

class QPainter;

namespace qv {

class CanvasBackdrop {
 public:
  // Draws the grid through a painter already in canvas units (without antialiasing unless it turns
  // it on) and clipped to the part being drawn; `area` is that part in canvas units.
  using DrawGrid = std::function<void(QPainter& painter, const QRectF& area)>;

  // Copies the backdrop of `view` over a viewport of `size` (logical pixels) into `painter` at the
  // viewport's origin, drawing first what the cached image lacks. `gridKey` names everything else
  // the grid depends on (its colours, a level of detail): a new key draws it all again.
  void paint(QPainter& painter, const CanvasView& view, const QSizeF& size, const QColor& background,
             quint64 gridKey, const DrawGrid& drawGrid);
  // Forgets the image: the next paint draws everything.
  void invalidate() { m_valid = false; }
  // How many times the whole image was drawn, and how many pans reused it (for tests).
  int fullDraws() const { return m_fullDraws; }
  int scrolls() const { return m_scrolls; }

 private:
  void drawArea(const QRect& devicePixels, const DrawGrid& drawGrid);

  QImage m_image, m_spare;
  CanvasView m_view;
  QColor m_background;
  quint64 m_key = 0;
  bool m_valid = false;
  int m_fullDraws = 0;
  int m_scrolls = 0;
};

}  // namespace qv
