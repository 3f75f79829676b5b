#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QMouseEvent;
class QWidget;
class QWindow;

namespace qv {

// The edges a point lies on when it is within `border` pixels of a window of `size`; none inside.
Qt::Edges windowResizeEdges(const QSize& size, const QPoint& pos, int border);
// The pointer shape that tells which edges a press would move.
Qt::CursorShape resizeCursorShape(Qt::Edges edges);
// The geometry a window of `start` takes when `edges` follow the pointer by `delta`, never smaller
// than `minimum`.
QRect resizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum);

// The frameless window has no border to grab, so its outer 6 px take the part: the pointer shows the
// edge, and a press there hands the resize to the window system. Where the system cannot do it (no
// window manager, offscreen) the window follows the pointer itself. A maximised window has no edges.
class WindowEdgeResizer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kBorder = 6;

  explicit WindowEdgeResizer(QWidget* window);
  ~WindowEdgeResizer() override;

  // The edges under the pointer right now (none while it is inside or the window is maximised).
  Qt::Edges hoveredEdges() const { return m_hovered; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void attach();
  bool resizable() const;
  void hover(Qt::Edges edges);

  QWidget* m_window;
  QPointer<QWindow> m_handle;
  Qt::Edges m_hovered;
  Qt::Edges m_dragEdges;
  QPoint m_dragStart;
  QRect m_startGeometry;
  bool m_cursorSet = false;
};

// A press and drag on `bar` where no control takes the press moves the window: the window system
// runs the move, or the window follows the pointer where it cannot. A plain click or a double click
// stays the bar's own.
class WindowDragArea : public QObject {
  Q_OBJECT
 public:
  explicit WindowDragArea(QWidget* bar);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_bar;
  bool m_armed = false;
  bool m_following = false;
  QPoint m_pressGlobal;
  QPoint m_windowStart;
};

}  // namespace qv
