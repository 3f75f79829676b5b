#include "studio/components/busy_ring.h"

#include <QPainter>
#include <QTimer>

namespace qv {

BusyRing::BusyRing(QColor color, int diameter, double stroke, QWidget* parent)
    : QWidget(parent), m_color(color), m_diameter(diameter), m_stroke(stroke), m_timer(new QTimer(this)) {
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // A spinner is pure decoration: a plain 60 fps repaint timer, not part of any logic a test drives.
  m_timer->setInterval(16);
  connect(m_timer, &QTimer::timeout, this, [this] {
    m_angle = (m_angle + 8) % 360;
    update();
  });
}

void BusyRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(m_color, m_stroke);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  const double inset = m_stroke / 2 + 0.5;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void BusyRing::showEvent(QShowEvent*) { m_timer->start(); }

void BusyRing::hideEvent(QHideEvent*) { m_timer->stop(); }

}  // namespace qv
