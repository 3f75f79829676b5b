/*
 * Gives a widget a tooltip with its own delay and place through an event filter. Entering starts a
 * one-shot timer whose end shows the tip; leaving, pressing or hiding stops the timer and takes
 * the tip down, and Qt's own tooltip event is swallowed.
 */
#include "studio/frame/navigation/above_tooltip.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace qv {

namespace {

constexpr int kAboveTipGap = 6;

// Qt keeps its tip in one top-level label; found by its fixed object name.
QWidget* visibleToolTipLabel() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) return w;
  }
  return nullptr;
}

}  // namespace

AboveToolTip* AboveToolTip::attach(QWidget* widget, int delayMs) {
  // At most one filter per widget: a second call returns the first one and its delay is ignored.
  if (auto* existing = widget->findChild<AboveToolTip*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
  return new AboveToolTip(widget, delayMs);
}

AboveToolTip::AboveToolTip(QWidget* widget, int delayMs) : QObject(widget), m_widget(widget), m_timer(new QTimer(this)) {
  m_timer->setSingleShot(true);
  m_timer->setInterval(delayMs);
  connect(m_timer, &QTimer::timeout, this, &AboveToolTip::show);
  widget->installEventFilter(this);
}

bool AboveToolTip::isPending() const { return m_timer->isActive(); }

QPoint AboveToolTip::placeAbove(const QWidget* widget, const QSize& tipSize) {
  // For a widget 40 wide at global (100, 200) and a tip of 60 by 20, this gives (90, 174).
  const QPoint top = widget->mapToGlobal(QPoint(widget->width() / 2, 0));
  return {top.x() - tipSize.width() / 2, top.y() - tipSize.height() - kAboveTipGap};
}

bool AboveToolTip::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_widget) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Enter:
      m_timer->start();
      break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
      hide();
      break;
    case QEvent::ToolTip:
      return true;  // the timer shows it, above the widget
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void AboveToolTip::show() {
  const QString text = m_widget->toolTip();
  if (text.isEmpty() || !m_widget->isVisible()) return;
  // The tip's size is known only once Qt has made its label, so it is first placed for an empty
  // size and then moved.
  QToolTip::showText(placeAbove(m_widget, QSize()), text, m_widget);
  if (QWidget* label = visibleToolTipLabel()) {
    label->adjustSize();
    label->move(placeAbove(m_widget, label->size()));
  }
}

void AboveToolTip::hide() {
  m_timer->stop();
  // Comparing the texts leaves a tip with different text, shown for another widget, alone.
  if (QToolTip::isVisible() && QToolTip::text() == m_widget->toolTip()) QToolTip::hideText();
}

}  // namespace qv
