/*
 * Follows the keyboard focus through an event filter on the application and lays a transparent
 * child widget over the focused control. A FocusIn goes to wantsRing, which decides from the
 * window, the focus policy, the properties and the reason; showOn then replaces the old frame,
 * while hide takes it away. A Tab press is noted before the focus change it causes, so the two
 * events are judged together.
 */
#include "studio/theme/focus_ring.h"


#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace qv {

namespace focus_ring {
namespace {

// A read-only text editor does not count as an input, while a line edit does even when read-only.
bool isTextInput(const QWidget* w) {
  if (const auto* edit = qobject_cast<const QTextEdit*>(w)) return !edit->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// The nearest property wins, starting with the control itself, so a control can differ from the
// panel around it.
QColor ringColorFor(const QWidget* w, const QColor& accent) {
  for (const QWidget* at = w; at; at = at->parentWidget()) {
    const QVariant color = at->property("focusRingColor");
    if (color.isValid()) return color.value<QColor>();
  }
  return accent;
}

double ringRadiusFor(const QWidget* w) {
  const QVariant radius = w->property("focusRingRadius");
  if (radius.isValid()) return radius.toDouble();
  // The studio's fields and filled buttons are rounded 8; smaller controls get a gentler corner.
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPushButton*>(w) || qobject_cast<const QTextEdit*>(w) ||
      qobject_cast<const QPlainTextEdit*>(w))
    return 8;
  return 4;
}

}  // namespace
}  // namespace focus_ring

FocusRingFrame::FocusRingFrame(QColor color, double penWidth, double radius, QWidget* target)
    : QWidget(target), m_color(color), m_penWidth(penWidth), m_radius(radius) {
  setObjectName(QStringLiteral("focusRingFrame"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(target->rect());
}

void FocusRingFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double pen = penWidth();
  p.setPen(QPen(m_color, pen));
  p.setBrush(Qt::NoBrush);
  // The pen is centred on its path: at a width of 1.5 the rectangle shrinks by 0.75 on each side,
  // which keeps the whole stroke inside the widget.
  const double inset = pen / 2.0;
  p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
}

FocusRing::FocusRing(QWidget* scope) : QObject(scope), m_scope(scope) {
  setObjectName(QStringLiteral("focusRing"));
  qApp->installEventFilter(this);
}

FocusRing::~FocusRing() {
  qApp->removeEventFilter(this);
  // The frame is a child of the control, not of this object, so it would otherwise stay on screen.
  hide();
}

bool FocusRing::wantsRing(QWidget* widget, Qt::FocusReason reason) const {
  if (!m_scope || !widget || widget == m_scope || widget->window() != m_scope->window()) return false;
  if (!(widget->focusPolicy() & Qt::TabFocus)) return false;
  const QVariant optIn = widget->property("focusRing");
  if (optIn.isValid() && !optIn.toBool()) return false;
  if (focus_ring::isTextInput(widget)) return reason != Qt::PopupFocusReason;
  // Qt also reports Tab when it moves the focus on from a control that was hidden or disabled; only
  // a Tab the author pressed counts.
  if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) return m_tabPressed;
  return reason == Qt::ShortcutFocusReason;
}

void FocusRing::setTheme(const Theme& theme) {
  if (theme == m_theme) return;
  m_theme = theme;
  // A frame's colour and width are fixed when it is made, so a new theme needs a new frame.
  if (QWidget* target = m_target) showOn(target);
}

void FocusRing::showOn(QWidget* widget) {
  hide();
  m_target = widget;
  widget->installEventFilter(this);
  m_frame = new FocusRingFrame(focus_ring::ringColorFor(widget, m_theme.accent), 1.5 * m_theme.scale,
                               focus_ring::ringRadiusFor(widget), widget);
  m_frame->show();
  m_frame->raise();
}

// Works without a target too. The frame disappears at once but is deleted later, as this can run
// in the middle of event delivery.
void FocusRing::hide() {
  if (m_target) m_target->removeEventFilter(this);
  if (m_frame) {
    m_frame->hide();
    m_frame->deleteLater();
  }
  m_frame = nullptr;
  m_target = nullptr;
}

// Only watches: it returns false throughout, so every event still reaches its receiver.
bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Tab || key == Qt::Key_Backtab) m_tabPressed = true;
      break;
    }
    case QEvent::FocusIn: {
      auto* widget = qobject_cast<QWidget*>(watched);
      // showOn also installs this filter on the control itself, so the same FocusIn arrives a
      // second time. The m_target test stops that pass, which would find m_tabPressed already
      // cleared and hide the new frame.
      if (widget && widget != m_target && widget->hasFocus()) {
        if (wantsRing(widget, static_cast<QFocusEvent*>(event)->reason())) {
          showOn(widget);
        } else if (m_scope && widget->window() == m_scope->window()) {
          // Clears a frame that a pop-up's FocusOut left on another control; focus arriving in a
          // different window does not touch it.
          hide();
        }
        // One key press counts for one focus change, whether or not it led to a frame.
        m_tabPressed = false;
      }
      break;
    }
    case QEvent::FocusOut:
      // A menu or a pop-up taking the focus for a moment leaves the frame where it is.
      if (watched == m_target && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) hide();
      break;
    case QEvent::Resize:
      if (watched == m_target && m_frame) m_frame->setGeometry(m_target->rect());
      break;
    case QEvent::Hide:
      if (watched == m_target) hide();
      break;
    case QEvent::ChildAdded:
      // Children added later would cover the frame.
      if (watched == m_target && m_frame) QMetaObject::invokeMethod(m_frame, [frame = m_frame] {
          if (frame) frame->raise();
        }, Qt::QueuedConnection);
      break;
    default:
      break;
  }
  return false;
}

}  // namespace qv
