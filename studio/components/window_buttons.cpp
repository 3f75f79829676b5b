/*
 * Draws the three window buttons and keeps the middle one in step with the window. Entering or
 * leaving a button starts a fade whose value scales the alpha of its fill, and paintEvent() lays
 * the icon over that fill. A click acts on window() and leaves the icons alone: the event filter
 * on that window sees the state change and calls render(), so changes made elsewhere take the same
 * path.
 */
#include "studio/components/window_buttons.h"

#include "studio/theme/material_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace qv {

WindowButton::WindowButton(bool closeStyle, QWidget* parent)
    : QToolButton(parent), m_closeStyle(closeStyle), m_fade(new QVariantAnimation(this)) {
  setProperty("windowButton", closeStyle ? "close" : "true");
  setFixedSize(36, 32);
  setIconSize(QSize(16, 16));
  setCursor(Qt::PointingHandCursor);
  setAutoRaise(true);
  // A click leaves the keyboard focus with the widget that had it.
  setFocusPolicy(Qt::NoFocus);
  m_fade->setDuration(80);
  m_fade->setStartValue(0.0);
  m_fade->setEndValue(1.0);
  connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_fill = value.toDouble();
    update();
  });
}

void WindowButton::setIconName(const QString& name) {
  m_iconName = name;
  update();
}

QColor WindowButton::fillColor() const {
  QColor full = m_closeStyle ? QColor::fromRgb(0xE8, 0x11, 0x23) : QColor(255, 255, 255, 26);
  // The fade scales the colour's own alpha: halfway through, the veil goes from 26 to about 13 of
  // 255 and the opaque red to about 128.
  full.setAlphaF(full.alphaF() * m_fill);
  return full;
}

QColor WindowButton::iconColor() const {
  // The icon turns white at once and does not follow the fade, which is why setHovered() asks for
  // a repaint itself.
  if (m_closeStyle && m_hovered) return Qt::white;
  return QColor::fromRgba(0xCCF7F7FC);  // 0xFFF7F7FC at 80 %
}

void WindowButton::setHovered(bool hovered) {
  if (hovered == m_hovered) return;
  m_hovered = hovered;
  m_fade->stop();
  // Starting from the present fill avoids a jump when the pointer turns back midway: leaving at
  // 0.4 fades from 0.4 to 0, still over the full 80 ms.
  m_fade->setStartValue(m_fill);
  m_fade->setEndValue(hovered ? 1.0 : 0.0);
  m_fade->start();
  update();
}

void WindowButton::enterEvent(QEnterEvent* event) {
  setHovered(true);
  QToolButton::enterEvent(event);
}

void WindowButton::leaveEvent(QEvent* event) {
  setHovered(false);
  QToolButton::leaveEvent(event);
}

void WindowButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), fillColor());
  const int side = iconSize().width();
  // Centres the icon: a 16 px icon in the 36 by 32 box lands at (10, 8).
  p.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0),
               materialIconPixmap(m_iconName, iconColor(), side, IconStyle::filled, devicePixelRatioF()));
}

WindowButtons::WindowButtons(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("windowButtons"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_minimize = new WindowButton(false, this);
  m_maximize = new WindowButton(false, this);
  m_close = new WindowButton(true, this);
  m_minimize->setIconName(QStringLiteral("minimize"));
  m_minimize->setToolTip(QStringLiteral("Minimize"));
  m_close->setIconName(QStringLiteral("close"));
  m_close->setToolTip(QStringLiteral("Close"));
  row->addWidget(m_minimize);
  row->addWidget(m_maximize);
  row->addWidget(m_close);
  connect(m_minimize, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
  connect(m_maximize, &QToolButton::clicked, this, [this] {
    if (window()->isMaximized()) {
      window()->showNormal();
    } else {
      window()->showMaximized();
    }
  });
  connect(m_close, &QToolButton::clicked, this, [this] { window()->close(); });
  render();
}

void WindowButtons::showEvent(QShowEvent* event) {
  QWidget* w = window();
  // The row can be shown again under another top-level window. The filter then moves along, or the
  // middle button would go on following the old one.
  if (w != m_watchedWindow) {
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = w;
    w->installEventFilter(this);
  }
  render();
  QWidget::showEvent(event);
}

bool WindowButtons::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends this event after the state has changed, so render() already reads the new one. The
  // event is only observed and still reaches the window.
  if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange) render();
  return QWidget::eventFilter(watched, event);
}

void WindowButtons::render() {
  m_maximized = window()->isMaximized();
  // One square while not maximised, two overlapping squares while maximised.
  m_maximize->setIconName(m_maximized ? QStringLiteral("filter_none") : QStringLiteral("crop_square"));
  m_maximize->setToolTip(m_maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
}

}  // namespace qv
