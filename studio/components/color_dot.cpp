#include "studio/components/color_dot.h"

#include <QPainter>

namespace qv {

ColorDot::ColorDot(QColor color, int diameter, QWidget* parent) : QWidget(parent), m_color(color) {
  setFixedSize(diameter, diameter);
}

void ColorDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(m_color);
  painter.drawEllipse(rect());
}

}  // namespace qv
