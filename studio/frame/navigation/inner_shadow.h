#pragma once

// The recessed look of rails: a soft shadow cast inward from a rounded outline. The shadow is drawn
// into an image, blurred with a Gaussian of the given standard deviation, and clipped to the outline.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <array>

namespace qv {

// Top-left, top-right, bottom-right, bottom-left.
using CornerRadii = std::array<double, 4>;

// A separable Gaussian blur of a premultiplied ARGB image; sigma in pixels, 0 returns the input. With
// an area inside the image, only that part of the blurred image (blurred with all the image around it).
QImage gaussianBlur(const QImage& source, double sigma, const QRect& area = QRect());

// The shadow an InnerShadow paints over a w × h child; a null image when the colour is transparent.
QImage innerShadowImage(const QSize& size, const CornerRadii& radii, const QColor& color, double blur,
                        const QPointF& offset);

// The ring an InnerShadowContainer paints behind its child: background, then the blurred edge shadow.
QImage innerShadowContainerImage(const QSize& size, double radius, const QColor& background, const QColor& shadow,
                                 double blur, double spread, const QPointF& offset);

// Lays the shadow over its child (the selected rail item's pressed look).
class InnerShadow : public QWidget {
  Q_OBJECT
 public:
  InnerShadow(QWidget* child, CornerRadii radii, QColor color, double blur, QPointF offset, QWidget* parent = nullptr);
  void setShadow(CornerRadii radii, QColor color, double blur, QPointF offset);
  QWidget* child() const { return m_child; }
  QWidget* overlay() const { return m_overlay; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* m_child;
  QWidget* m_overlay;
};

// Frames a whole panel with a shadow cast inward from its edges (the navigation rail's body).
class InnerShadowContainer : public QWidget {
  Q_OBJECT
 public:
  InnerShadowContainer(QWidget* child, double radius, QColor background, QColor shadow, double blur, double spread,
                       QPointF offset, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double m_radius;
  QColor m_background;
  QColor m_shadow;
  double m_blur;
  double m_spread;
  QPointF m_offset;
  QImage m_image;
};

}  // namespace qv
