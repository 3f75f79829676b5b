#pragma once

// Antialiased hairlines and frames for canvases zoomed far out, where thousands of long links or
// connections each cover a few hundred pixels a frame, and dozens of translucent frames each cover
// thousands.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QTransform>

#include <array>
#include <vector>

class QPainter;

namespace qv {

// Marks in one colour written straight into a one-byte coverage buffer the size of the painter's
// device, then drawn in one go: many times faster than the general stroker and filler, which blend
// such marks a few pixels per call (and hand big fills to other threads). Every mark brings its own
// opacity; marks over one another leave the colour at opacity 1 - (1 - a1)(1 - a2)..., exactly as
// drawing them one after another would, so the order of the marks does not matter. The caller keeps
// one between frames so its memory is reused.
class HairlinePainter {
 public:
  // Starts a batch over the painter's device in `rgb` (its alpha is ignored), through the painter's
  // present transform; marks not flushed before are dropped.
  void begin(QPainter& painter, QRgb rgb);
  bool isActive() const { return m_active; }
  QRgb rgb() const { return m_rgb; }
  // The lines and cubic curves of `path` stroked one device pixel wide, antialiased, at `alpha`
  // (0–255). Curves are followed to within a twentieth of a pixel.
  void addPath(const QPainterPath& path, int alpha);
  // `rect` with corners rounded by `radius` (as QPainterPath::addRoundedRect makes them), filled
  // antialiased at `alpha` (0–255) with each pixel's share of the shape: exact along the straight
  // edges, summed over sixteenths of a pixel's height through the corners. Only for a transform that
  // scales and translates: returns false, and writes nothing, for any other.
  bool addRoundedRect(const QRectF& rect, double radius, int alpha);
  // The device pixels written since begin; empty for none.
  QRect touched() const;
  // Draws the written pixels, the colour at each one's opacity, through `painter` (the one given to
  // begin) and ends the batch.
  void flush(QPainter& painter);

 private:
  void light(uchar& pixel, uint coverage) const;
  void plotSegment(QPointF a, QPointF b);
  void touch(int left, int top, int right, int bottom);

  std::vector<uchar> m_coverage;  // all zero outside a batch
  QImage m_image;
  QSize m_size;
  QTransform m_toDevice;
  double m_ratio = 1;
  QRgb m_rgb = 0;
  bool m_active = false;
  std::array<uint, 256> m_source{};  // the opacity the present mark leaves at each coverage
  int m_left = 0, m_top = 0, m_right = -1, m_bottom = -1;  // pixels touched, inclusive
};

// One path in `color` (its alpha included) through its own batch of `layer`: see addPath.
void paintHairlinePath(QPainter& painter, const QPainterPath& path, const QColor& color, HairlinePainter& layer);

}  // namespace qv
