/*
 * Gives a frameless window edges to resize by and a bar to drag it by, using two event filters.
 * One sits on the native window and handles the edges, the other on the bar widget. Both ask the
 * window system to run the operation first; if it declines, they set the geometry themselves from
 * the distance between the pointer and the press, in global coordinates. The free functions above
 * them hold no state and do the edge arithmetic.
 */
#include "studio/components/window_frame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace qv {

Qt::Edges windowResizeEdges(const QSize& size, const QPoint& pos, int border) {
  Qt::Edges edges;
  if (pos.x() < 0 || pos.y() < 0 || pos.x() >= size.width() || pos.y() >= size.height()) return edges;
  if (pos.x() < border) edges |= Qt::LeftEdge;
  // For a width of 100 and a border of 6, x from 0 to 5 is the left edge and 94 to 99 the right. A
  // corner yields two edges.
  if (pos.x() >= size.width() - border) edges |= Qt::RightEdge;
  if (pos.y() < border) edges |= Qt::TopEdge;
  if (pos.y() >= size.height() - border) edges |= Qt::BottomEdge;
  return edges;
}

Qt::CursorShape resizeCursorShape(Qt::Edges edges) {
  const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
  const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
  // Corners come first, since a corner also has a left or right edge and would otherwise get the
  // horizontal shape.
  if ((left && top) || (right && bottom)) return Qt::SizeFDiagCursor;
  if ((right && top) || (left && bottom)) return Qt::SizeBDiagCursor;
  if (left || right) return Qt::SizeHorCursor;
  if (top || bottom) return Qt::SizeVerCursor;
  return Qt::ArrowCursor;
}

QRect resizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum) {
  QRect r = start;
  // QRect::right() is left + width - 1, hence the + 1. With left 100, width 300 and minimum 200,
  // the limit is 399 + 1 - 200 = 200: a delta of 150 stops at 200 instead of 250, and the right
  // edge stays put.
  if (edges & Qt::LeftEdge) r.setLeft(std::min(start.left() + delta.x(), start.right() + 1 - minimum.width()));
  if (edges & Qt::RightEdge) r.setRight(std::max(start.right() + delta.x(), start.left() - 1 + minimum.width()));
  if (edges & Qt::TopEdge) r.setTop(std::min(start.top() + delta.y(), start.bottom() + 1 - minimum.height()));
  if (edges & Qt::BottomEdge) r.setBottom(std::max(start.bottom() + delta.y(), start.top() - 1 + minimum.height()));
  return r;
}

WindowEdgeResizer::WindowEdgeResizer(QWidget* window) : QObject(window), m_window(window) {
  setObjectName(QStringLiteral("windowEdgeResizer"));
  // The native window appears with the first show; attach then.
  m_window->installEventFilter(this);
  // A window that already has its native handle is served at once; for one without, this does
  // nothing.
  attach();
}

// The override cursor belongs to the whole application, so a resize shape still set would outlive
// the window.
WindowEdgeResizer::~WindowEdgeResizer() { hover({}); }

void WindowEdgeResizer::attach() {
  QWindow* handle = m_window->windowHandle();
  if (!handle || handle == m_handle) return;
  if (m_handle) m_handle->removeEventFilter(this);
  m_handle = handle;
  // Mouse events reach the native window before any widget inside it, whichever child is under the
  // pointer and whether or not it tracks the mouse.
  handle->installEventFilter(this);
}

bool WindowEdgeResizer::resizable() const {
  return !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

void WindowEdgeResizer::hover(Qt::Edges edges) {
  m_hovered = edges;
  if (edges) {
    const QCursor cursor(resizeCursorShape(edges));
    // Override cursors form a stack. Changing the one already pushed keeps a single entry, so one
    // restore is enough to undo it.
    if (m_cursorSet) {
      QGuiApplication::changeOverrideCursor(cursor);
    } else {
      QGuiApplication::setOverrideCursor(cursor);
      m_cursorSet = true;
    }
  } else if (m_cursorSet) {
    QGuiApplication::restoreOverrideCursor();
    m_cursorSet = false;
  }
}

bool WindowEdgeResizer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window) {
    if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) attach();
    // Without this the resize shape would stay on a window that was just maximised until the
    // pointer moved again.
    if (event->type() == QEvent::WindowStateChange && !resizable()) hover({});
    return false;
  }
  if (watched != m_handle) return false;
  switch (event->type()) {
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (m_dragEdges) {
        // Measured from the press and applied to the starting geometry, so a drag held at the
        // minimum size picks up again exactly where the pointer returns.
        const QPoint delta = mouse->globalPosition().toPoint() - m_dragStart;
        // Even a window with no minimum size of its own stops at 24 by 24.
        const QSize minimum = m_window->minimumSize().expandedTo(QSize(kBorder * 4, kBorder * 4));
        m_window->setGeometry(resizedGeometry(m_startGeometry, m_dragEdges, delta, minimum));
        return true;
      }
      // A move with a button held belongs to a drag inside the window, so the hovered edges stay
      // as they are.
      if (mouse->buttons() != Qt::NoButton) return false;
      hover(resizable() ? windowResizeEdges(m_window->size(), mouse->position().toPoint(), kBorder) : Qt::Edges());
      return false;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !resizable()) return false;
      const Qt::Edges edges = windowResizeEdges(m_window->size(), mouse->position().toPoint(), kBorder);
      if (!edges) return false;
      // The drag fields are set only when the system declines, so the two ways of resizing do not
      // both act on one press.
      if (!m_handle->startSystemResize(edges)) {
        m_dragEdges = edges;
        m_dragStart = mouse->globalPosition().toPoint();
        m_startGeometry = m_window->geometry();
      }
      return true;  // the control under the edge does not also take the press
    }
    case QEvent::MouseButtonRelease:
      if (m_dragEdges) {
        m_dragEdges = {};
        return true;
      }
      return false;
    case QEvent::Leave:
      // During a drag of our own the pointer may leave the window, and the shape must last.
      if (!m_dragEdges) hover({});
      return false;
    default:
      return false;
  }
}

WindowDragArea::WindowDragArea(QWidget* bar) : QObject(bar), m_bar(bar) { bar->installEventFilter(this); }

bool WindowDragArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_bar) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      // Presses reach the bar only where no control took them.
      m_armed = true;
      m_following = false;
      m_pressGlobal = mouse->globalPosition().toPoint();
      m_windowStart = m_bar->window()->pos();
      mouse->accept();
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The release may have gone elsewhere, so a move without the left button ends whatever was
      // pending.
      if (!(mouse->buttons() & Qt::LeftButton)) {
        m_armed = m_following = false;
        return false;
      }
      const QPoint delta = mouse->globalPosition().toPoint() - m_pressGlobal;
      if (m_following) {
        m_bar->window()->move(m_windowStart + delta);
        return true;
      }
      // With a drag distance of 10, a move of (3, 4) counts 7 and is still a click, while (6, 5)
      // counts 11 and starts the drag.
      if (!m_armed || delta.manhattanLength() < QApplication::startDragDistance()) return false;
      // Disarmed before asking, so the system is asked once per press.
      m_armed = false;
      QWidget* window = m_bar->window();
      QWindow* handle = window->windowHandle();
      if (handle && handle->startSystemMove()) return true;
      // Without the window system's help a maximised window stays put; a restored one follows.
      if (window->isMaximized() || window->isFullScreen()) return true;
      m_following = true;
      window->move(m_windowStart + delta);
      return true;
    }
    case QEvent::MouseButtonRelease:
      m_armed = false;
      // The release is swallowed only when it ends a move made here; otherwise the bar receives
      // it.
      if (std::exchange(m_following, false)) return true;
      return false;
    default:
      return false;
  }
}

}  // namespace qv
