/*
 * Draws a three-quarter arc whose start follows a looping one-second animation, run only between
 * show and hide.
 */
#include "studio/collaboration/busy_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace qv {

BusySpinner::BusySpinner(int size, const QColor& color, QWidget* parent)
    : QWidget(parent), m_color(color), m_turn(new QVariantAnimation(this)) {
  setFixedSize(size, size);
  m_turn->setStartValue(0);
  m_turn->setEndValue(360);
  m_turn->setDuration(1000);
  m_turn->setLoopCount(-1);
  connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& angle) {
    m_angle = angle.toInt();
    update();
  });
}

void BusySpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // An eighth of the width, at least 1.5: 24 gives 3, 8 gives 1.5.
  const double stroke = qMax(1.5, width() / 8.0);
  painter.setPen(QPen(m_color, stroke, Qt::SolidLine, Qt::RoundCap));
  const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
  // Qt counts sixteenths of a degree anticlockwise from three o'clock; subtracting m_angle from 90
  // starts at the top and turns clockwise.
  painter.drawArc(box, (90 - m_angle) * 16, -270 * 16);
}

// Turns only while on screen, so hidden spinners cost nothing.
void BusySpinner::showEvent(QShowEvent*) { m_turn->start(); }
void BusySpinner::hideEvent(QHideEvent*) { m_turn->stop(); }

}  // namespace qv
