/*
 * Turns widget events into view changes and hook calls through a small state machine. A left press
 * settles in advance what a drag would do, movement past the threshold enters that phase, and
 * release or cancel goes back to idle before the closing hook runs. The view is not kept here:
 * each step reads it through the view hook and hands the changed one to setView, so those two
 * hooks must be set, while the others may be left empty.
 */
#include "studio/components/canvas/canvas_gestures.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <cmath>

namespace qv {

CanvasGestures::CanvasGestures(CanvasGestureConfig config, Hooks hooks)
    : m_config(config), m_hooks(std::move(hooks)) {}

// The exponent makes turns multiply up: at 1.1 per notch, 240 units give 1.21, 60 give about
// 1.049, and -120 undoes one notch.
double CanvasGestures::wheelFactor(double angleDeltaY, double notchZoom) {
  return std::pow(notchZoom, angleDeltaY / 120.0);
}

std::optional<QRectF> CanvasGestures::band() const {
  if (m_phase != CanvasGesture::banding) return std::nullopt;
  // A drag up or to the left would give a negative width or height, hence the normalizing.
  return QRectF(m_pressPoint, m_lastPoint).normalized();
}

void CanvasGestures::zoomAbout(QPointF anchor, double factor) {
  const CanvasView now = m_hooks.view();
  const CanvasView next = now.zoomedAbout(anchor, factor, m_config.limits);
  // At a scale limit the view comes back unchanged, and setView is not called for it.
  if (!(next == now)) m_hooks.setView(next);
}

bool CanvasGestures::wheel(QWheelEvent* event) {
  const bool zooms = !m_config.wheelPans || (event->modifiers() & Qt::ControlModifier);
  if (zooms) {
    const double steps = event->angleDelta().y();
    // A purely horizontal turn has no zoom meaning, so the event is left unaccepted.
    if (steps == 0) return false;
    zoomAbout(event->position(), wheelFactor(steps, m_config.wheelNotchZoom));
  } else {
    // Pixel deltas are used as they come; without them half the angle serves, so a 120-unit notch
    // pans 60 pixels.
    const QPointF step = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 2.0 : QPointF(event->pixelDelta());
    if (step.isNull()) return false;
    m_hooks.setView(m_hooks.view().pannedBy(step));
  }
  event->accept();
  return true;
}

bool CanvasGestures::pinch(QNativeGestureEvent* event) {
  if (event->gestureType() != Qt::ZoomNativeGesture) return false;
  // The event's value is the change in scale, so 0.05 means a factor of 1.05.
  zoomAbout(event->position(), 1.0 + event->value());
  return true;
}

bool CanvasGestures::press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  m_pressPoint = m_lastPoint = event->position();
  m_pressModifiers = event->modifiers();
  m_phase = CanvasGesture::pressed;
  if (m_hooks.dragKind) {
    m_afterThreshold = m_hooks.dragKind(m_pressPoint, m_pressModifiers);
  } else if (m_hooks.grabsItem && m_hooks.grabsItem(m_pressPoint)) {
    m_afterThreshold = CanvasGesture::dragging;
  } else {
    const bool swap = m_config.shiftSwapsEmptyDrag && (event->modifiers() & Qt::ShiftModifier);
    // The inequality acts as an exclusive or: when banding is the default, Shift gives panning,
    // and the reverse.
    m_afterThreshold = m_config.emptyDragBands != swap ? CanvasGesture::banding : CanvasGesture::panning;
  }
  return true;
}

bool CanvasGestures::move(QMouseEvent* event) {
  if (m_phase == CanvasGesture::idle) return false;
  const QPointF at = event->position();
  if (m_phase == CanvasGesture::pressed) {
    // Below the threshold m_lastPoint stays at the press, so the first real step holds the whole
    // distance: moves of 2 and then 3 pixels along one axis deliver a step of 5.
    if ((at - m_pressPoint).manhattanLength() < m_config.dragThreshold) return true;
    m_phase = m_afterThreshold;
    if (m_phase == CanvasGesture::dragging && m_hooks.dragStarted) m_hooks.dragStarted(m_pressPoint);
    if (m_phase == CanvasGesture::banding && m_hooks.bandStarted) m_hooks.bandStarted(m_hooks.view().toCanvas(m_pressPoint));
  }
  const QPointF step = at - m_lastPoint;
  m_lastPoint = at;
  m_lastStep = step;
  switch (m_phase) {
    case CanvasGesture::panning:
      m_hooks.setView(m_hooks.view().pannedBy(step));
      break;
    case CanvasGesture::dragging:
      // Pointer pixels become canvas units: 10 pixels at scale 2 move the item by 5.
      if (m_hooks.dragged) m_hooks.dragged(step / m_hooks.view().scale);
      break;
    case CanvasGesture::banding:
      if (m_hooks.banded) m_hooks.banded(m_hooks.view().toCanvas(*band()));
      break;
    case CanvasGesture::idle:
    case CanvasGesture::pressed:
      break;
  }
  return true;
}

bool CanvasGestures::release(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || m_phase == CanvasGesture::idle) return false;
  m_lastPoint = event->position();
  const CanvasGesture was = m_phase;
  // The band must be read while the phase is still banding, since band() is empty once it is idle.
  // Going idle before the hooks run means a hook that calls cancel() does not end the gesture
  // twice.
  const std::optional<QRectF> shown = band();
  m_phase = CanvasGesture::idle;
  switch (was) {
    case CanvasGesture::pressed:
      if (m_hooks.clicked) m_hooks.clicked(m_pressPoint, m_pressModifiers);
      break;
    case CanvasGesture::dragging:
      if (m_hooks.dragEnded) m_hooks.dragEnded();
      break;
    case CanvasGesture::banding:
      if (m_hooks.bandEnded && shown) m_hooks.bandEnded(m_hooks.view().toCanvas(*shown));
      break;
    case CanvasGesture::panning:
    case CanvasGesture::idle:
      break;
  }
  return true;
}

// A press that has not become a drag is dropped without a click, and an idle call does nothing.
void CanvasGestures::cancel() {
  const CanvasGesture was = m_phase;
  const std::optional<QRectF> shown = band();
  m_phase = CanvasGesture::idle;
  if (was == CanvasGesture::dragging && m_hooks.dragEnded) m_hooks.dragEnded();
  if (was == CanvasGesture::banding && m_hooks.bandEnded && shown) m_hooks.bandEnded(m_hooks.view().toCanvas(*shown));
}

bool CanvasGestures::key(QKeyEvent* event) {
  // Ctrl or Meta alone: with other modifiers held the keys are not the shortcut.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::ControlModifier && mods != Qt::MetaModifier) return false;
  const QSizeF size = m_hooks.viewportSize ? m_hooks.viewportSize() : QSizeF();
  const QPointF middle(size.width() / 2, size.height() / 2);
  switch (event->key()) {
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      zoomAbout(middle, m_config.keyZoom);
      return true;
    case Qt::Key_Minus:
      zoomAbout(middle, 1 / m_config.keyZoom);
      return true;
    case Qt::Key_0:
      if (!m_hooks.fit) return false;
      m_hooks.fit();
      return true;
    default:
      return false;
  }
}

// The running gesture outranks overItem, so the closed hand stays even if the pointer slips off
// the item. Before the threshold is passed the hover cursor remains.
Qt::CursorShape CanvasGestures::cursor(bool overItem) const {
  if (m_phase == CanvasGesture::panning || m_phase == CanvasGesture::dragging) return Qt::ClosedHandCursor;
  if (m_phase == CanvasGesture::banding) return Qt::CrossCursor;
  return overItem ? Qt::OpenHandCursor : Qt::ArrowCursor;
}

}  // namespace qv
