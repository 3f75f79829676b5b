#pragma once

// The zoomable, pannable picture of one timeline. It lays the timeline out for its width and zoom,
// paints it, and turns input into three requests to its owner: add an event at a place of a lane,
// edit an event, move an event to a new start. It keeps no timeline data of its own and saves nothing.
//
// Input: a click adds or edits; a press held for half a second on an event starts a drag (the
// pointer marks the new start); a press that moves first pans; the wheel zooms about the pointer;
// Ctrl or Meta with "=", "-" and "0" zoom in, out and back to the start.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "studio/components/canvas/canvas_gestures.h"
#include "studio/components/canvas/canvas_repaint.h"
#include "client/protocol/definitions/timeline.h"
#include "studio/planning/timeline/timeline_layout.h"
#include "studio/planning/timeline/timeline_painter.h"
#endif
#include "platform/async/clock.h"
#include "platform/state/provider_watcher.h"
#include "platform/state/ref.h"

#include <QTransform>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace qv {

struct TimelineWidgetRequests {
  // A click on an empty place of a lane: the axis position under the pointer (inside the timeline's
  // range) and the lane's id, none for the Main lane.
  std::function<void(TimelineCoordinate coordinate, std::optional<Uuid> laneId)> onAddEvent;
  std::function<void(TimelineEvent event)> onEditEvent;
  // The end of a drag that changed the event's start; keeping its length is the owner's task.
  std::function<void(TimelineEvent event, TimelineCoordinate newStart)> onMoveEvent;
};

class TimelineCanvas;
class TimelineViewport;

class TimelineWidget : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinZoom = 0.5;
  static constexpr double kMaxZoom = 10;
  static constexpr std::chrono::milliseconds kLongPress{500};

  TimelineWidget(state::Ref& ref, Timeline timeline, TimelineWidgetRequests requests, QWidget* parent = nullptr);
  ~TimelineWidget() override;

  // A new timeline from the owner: laid out again.
  void setTimeline(Timeline timeline);
  const Timeline& timeline() const { return m_timeline; }

  double zoom() const { return m_zoom; }
  const QTransform& transform() const { return m_transform; }
  void setTransform(const QTransform& transform);
  void _zoomBy(double factor);
  void _fitToView();

  // The canvas in logical pixels at zoom 1 and the last layout; none before the first layout or when
  // the timeline cannot be laid out (then errorText() says why).
  QSizeF canvasSize() const { return m_canvasSize; }
  std::shared_ptr<const TimelineResolvedLayout> lastLayout() const { return m_layout; }
  QString errorText() const;
  // How many times the timeline has been laid out (a hover alone does not lay it out again).
  int layoutCount() const { return m_layoutCount; }

  // The widget to render for thumbnails and image exports, and the pixel ratio that renders it at
  // `ratio` times its size at zoom 1.
  QWidget* captureSurface() const;
  double captureRatio(double ratio) const { return ratio / m_zoom; }
  QImage renderImage(double pixelRatio) const;

  // Pointer handling in viewport coordinates, as the mouse events call it.
  QPointF _scenePosition(const QPointF& viewportPoint) const;
  const TimelineResolvedEvent* _eventAt(const QPointF& canvasPoint) const;
  const TimelineResolvedLane* _laneAt(const QPointF& canvasPoint) const;
  TimelineCoordinate _coordinateAt(double canvasX) const;
  void _handleHover(const QPointF& viewportPoint);
  void _clearHover();
  void _handleTap(const QPointF& viewportPoint);
  void _handleLongPressStart(const QPointF& viewportPoint);
  void _handleLongPressMove(const QPointF& viewportPoint);
  // Updates where the dragged event was drawn last and where it is now.
  void _repaintDragged();
  void _handleLongPressEnd();

  const TimelinePainter& painterState() const { return m_painter; }
  TimelineViewport* viewport() const { return m_viewport; }
  QToolButton* zoomInButton() const { return m_zoomIn; }
  QToolButton* zoomOutButton() const { return m_zoomOut; }
  QToolButton* fitButton() const { return m_fit; }

  // The screen-reader nodes: one per event, in lane order, each a button that opens the event.
  struct AccessibleEvent {
    QRectF rect;  // canvas coordinates
    QString label;
    TimelineEvent event;
  };
  std::vector<AccessibleEvent> accessibleEvents() const;
  void activateAccessibleEvent(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class TimelineViewport;
  void relayout();
  void placeCanvas();
  void applyTransform(const QTransform& transform);
  void _handleTransform();
  void clampPan();
  double availableWidth() const;
  CanvasGestures makeGestures();

  std::shared_ptr<state::Ref> m_ref;
  Timeline m_timeline;
  TimelineWidgetRequests m_requests;
  Clock* m_clock = nullptr;
  state::ProviderWatcher* m_watcher = nullptr;
  bool m_showMainRow = false;
  bool m_focusedOnce = false;

  QTransform m_transform;
  double m_zoom = 1.0;
  QSizeF m_canvasSize;
  std::shared_ptr<const TimelineResolvedLayout> m_layout;
  int m_layoutCount = 0;
  TimelinePainter m_painter;
  std::optional<TimelineEvent> m_dragEvent;
  DragRepaint m_dragRepaint;

  TimelineViewport* m_viewport = nullptr;
  TimelineCanvas* m_canvas = nullptr;
  QLabel* m_error = nullptr;
  QWidget* m_controls = nullptr;
  QToolButton* m_zoomIn = nullptr;
  QToolButton* m_zoomOut = nullptr;
  QToolButton* m_fit = nullptr;
  CanvasGestures m_gestures{makeGestures()};
};

// Lets assistive technology see the events of timeline views (timeline_accessibility.cpp); installed
// once, by the first view.
void installTimelineAccessibility();

// The part of the view that takes the pointer: taps, long presses, pans, hover and the wheel.
class TimelineViewport : public QWidget {
  Q_OBJECT
 public:
  explicit TimelineViewport(TimelineWidget* owner);
  bool isDragging() const { return m_longPressed; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  TimelineWidget* m_owner;
  std::unique_ptr<TimerHandle> m_longPressTimer;
  std::optional<QPointF> m_pressAt;
  QPointF m_lastPan;
  bool m_panning = false;
  bool m_longPressed = false;
};

}  // namespace qv
