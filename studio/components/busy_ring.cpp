/*
 * Paints a ring whose arc either turns on a timer or shows a share done, and places such a ring on
 * a busy button. The timer only advances the angle and asks for a repaint. Showing the widget and
 * changing the progress both go through syncTurning, which decides whether the timer runs.
 */
#include "studio/components/busy_ring.h"

#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace qv {

BusyRing::BusyRing(QColor color, int diameter, double stroke, QWidget* parent)
    : QWidget(parent), m_color(color), m_diameter(diameter), m_stroke(stroke), m_timer(new QTimer(this)) {
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // A spinner is pure decoration: a plain 60 fps repaint timer, not part of any logic a test drives.
  m_timer->setInterval(16);
  connect(m_timer, &QTimer::timeout, this, [this] {
    // 8 degrees every 16 ms makes a full turn in 45 ticks, about 0.72 seconds.
    m_angle = (m_angle + 8) % 360;
    update();
  });
}

void BusyRing::setProgress(std::optional<double> progress) {
  m_progress = progress;
  syncTurning();
  update();
}

void BusyRing::setTurningSpan(int degrees) {
  m_span = degrees;
  update();
}

void BusyRing::setTrack(QColor color) {
  m_track = color;
  update();
}

bool BusyRing::isTurning() const { return m_timer->isActive(); }

void BusyRing::syncTurning() {
  // Turns only while it shows and knows no progress.
  if (isVisible() && !m_progress) {
    if (!m_timer->isActive()) m_timer->start();
  } else {
    m_timer->stop();
  }
}

void BusyRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The pen is centred on the outline, so half the stroke falls outside it; the further half pixel
  // leaves room for the smoothed edge. A ring of 14 with stroke 2 is inset by 1.5.
  const double inset = m_stroke / 2 + 0.5;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  if (m_track.isValid()) {
    painter.setPen(QPen(m_track, m_stroke));
    painter.drawEllipse(box);
  }
  QPen pen(m_color, m_stroke);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  if (m_progress) {
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: 90 is the top
    // and a negative span runs clockwise. A progress of 0.25 gives -1440.
    painter.drawArc(box, 90 * 16, -int(std::clamp(*m_progress, 0.0, 1.0) * 360 * 16));
  } else {
    // The start angle is negated so that a growing m_angle turns the arc clockwise.
    painter.drawArc(box, -m_angle * 16, m_span * 16);
  }
}

void BusyRing::showEvent(QShowEvent*) { syncTurning(); }

// Stops without asking isVisible, which stays true for a minimised window.
void BusyRing::hideEvent(QHideEvent*) { m_timer->stop(); }

void showButtonBusy(QPushButton* button, const QString& label, bool busy, QColor ringColor, int diameter) {
  // Found again by name among the button's own children, so repeated calls share one ring.
  auto* ring = button->findChild<BusyRing*>(QStringLiteral("buttonBusyRing"), Qt::FindDirectChildrenOnly);
  if (busy && !ring) {
    ring = new BusyRing(ringColor, diameter, 2, button);
    ring->setObjectName(QStringLiteral("buttonBusyRing"));
  }
  button->setEnabled(!busy);
  if (busy) {
    // Measured before the text is cleared, while the size hint still counts the label.
    button->setMinimumWidth(button->sizeHint().width());  // the row does not jump when the label goes
    button->setText(QString());
    ring->move((button->width() - ring->width()) / 2, (button->height() - ring->height()) / 2);
    ring->show();
  } else {
    if (ring) ring->hide();
    button->setText(label);
  }
}

}  // namespace qv
