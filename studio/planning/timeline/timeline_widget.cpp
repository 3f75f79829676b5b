/*
 * Shows one timeline as a canvas that can be zoomed and panned, and turns pointer and key input
 * into requests to the owner. m_transform holds pan and zoom; relayout() builds m_layout from the
 * timeline, width, zoom and Main-lane choice, then placeCanvas() moves the canvas child to match.
 * TimelineViewport sorts mouse input into hover, tap, pan and long press and calls the widget's
 * handlers with viewport points, which they map to canvas units before searching m_layout.
 * m_painter carries the layout, hover and drag state that the canvas draws.
 */
#include "studio/planning/timeline/timeline_widget.h"

#include "platform/async/user_action.h"
#include "studio/planning/timeline/timeline_show_main_row.h"
#include "studio/planning/timeline/timeline_text_metrics.h"
#include "platform/async/clock.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qv {

namespace timeline_widget {
namespace {

using namespace timeline_geometry;

constexpr double kUnboundedWidth = 1200;
// The axis width at zoom 1, multiplied by the zoom for each layout. With kSideSpace added, zoom 1
// gives a canvas at least 1200 wide and zoom 2 one at least 2280 wide.
constexpr double kBaseAxis = 1080;
constexpr double kSideSpace = 120;
constexpr double kBelowLanes = 24 + 36;
constexpr double kMarginX = 80;
constexpr double kMarginY = 50;
// Pixels a press may wander before it becomes a pan; exactly 6 still counts as a click.
constexpr double kPanSlop = 6;
constexpr int kControlsInset = 12;

// Writes "#aarrggbb": an opaque (255, 128, 0) becomes "#ffff8000". Padding to eight digits keeps
// the leading zero of an alpha below 16.
QString _colorHex(const QColor& color) { return QStringLiteral("#%1").arg(color.rgba(), 8, 16, QLatin1Char('0')); }

// Picks the scale for the timeline's coordinate mode. Both ends must be set before they are
// dereferenced; a missing one throws, and relayout() catches that and shows the message in place
// of the picture.
TimelineScale _scaleFor(const Timeline& timeline) {
  if (timeline.coordinateMode == TimelineCoordinateMode::numeric) {
    if (!timeline.startValue || !timeline.endValue)
      throw TimelineArgumentError(QStringLiteral("timeline"),
                                  timeline.startValue ? QStringLiteral("Numeric timelines require endValue")
                                                      : QStringLiteral("Numeric timelines require startValue"));
    return TimelineScale::numeric(*timeline.startValue, *timeline.endValue, timeline.valuePrefix.value_or(QString()),
                                  timeline.valueSuffix.value_or(QString()));
  }
  if (!timeline.startTimestamp || !timeline.endTimestamp)
    throw TimelineArgumentError(QStringLiteral("timeline"),
                                timeline.startTimestamp ? QStringLiteral("Timestamp timelines require endTimestamp")
                                                        : QStringLiteral("Timestamp timelines require startTimestamp"));
  return TimelineScale::timestamp(*timeline.startTimestamp, *timeline.endTimestamp,
                                  timeline.eraLabel.value_or(QString()));
}

// The drag code needs a range, while the layout holds two separate coordinates. Comparing the
// variant indexes first means the end can be read with the same alternative as the start.
TimelineRange _rangeFor(const TimelineResolvedEvent& resolved) {
  if (resolved.start.index() != resolved.end.index())
    throw Error(QStringLiteral("Resolved event coordinates use different modes"));
  if (isNumeric(resolved.start))
    return TimelineRange::numeric(std::get<NumericCoordinate>(resolved.start).value,
                                  std::get<NumericCoordinate>(resolved.end).value);
  return TimelineRange::timestamp(std::get<TimestampCoordinate>(resolved.start).value,
                                  std::get<TimestampCoordinate>(resolved.end).value);
}

QToolButton* zoomButton(const QString& icon, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(materialIcon(icon, Qt::white, 16));
  button->setIconSize(QSize(16, 16));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace
}  // namespace timeline_widget

// The canvas at its size for the current zoom: it paints the layout scaled, and renders the same way
// for thumbnails and exports. The viewport beneath it takes the pointer.
class TimelineCanvas : public QWidget {
 public:
  TimelineCanvas(TimelineWidget* owner, std::shared_ptr<state::Ref> ref, QWidget* parent)
      : QWidget(parent), m_owner(owner), m_ref(std::move(ref)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("timelineCanvas"));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const Theme& theme = themeOf(m_ref);
    QPainter painter(this);
    const double zoom = m_owner->zoom();
    // Filled before scaling, because rect() is in widget pixels and the painting after it is in
    // canvas units.
    painter.fillRect(rect(), Qt::white);
    painter.scale(zoom, zoom);
    // The exposed area divided by the zoom, so the painter can compare it with event places: at
    // zoom 2, a strip 200 pixels wide is 100 canvas units.
    const QRectF exposed(QRectF(event->rect()).topLeft() / zoom, QRectF(event->rect()).size() / zoom);
    m_owner->painterState().paint(painter, theme, m_owner->canvasSize(), exposed);
  }

 private:
  TimelineWidget* m_owner;
  std::shared_ptr<state::Ref> m_ref;
};

TimelineWidget::TimelineWidget(state::Ref& ref, Timeline timeline, TimelineWidgetRequests requests, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_timeline(std::move(timeline)), m_requests(std::move(requests)) {
  const Theme& theme = themeOf(m_ref);
  using namespace timeline_widget;
  setObjectName(QStringLiteral("timelineWidget"));
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("Timeline"));
  m_clock = ref.read(clockProvider);
  installTimelineAccessibility();
  m_viewport = new TimelineViewport(this);
  m_canvas = new TimelineCanvas(this, m_ref, m_viewport);
  m_error = new QLabel(this);
  m_error->setObjectName(QStringLiteral("timelineError"));
  m_error->setTextFormat(Qt::PlainText);
  m_error->setWordWrap(true);
  m_error->setAlignment(Qt::AlignCenter);
  m_error->hide();

  m_controls = new QWidget(this);
  m_controls->setObjectName(QStringLiteral("timelineZoomControls"));
  m_controls->setStyleSheet(QStringLiteral("#timelineZoomControls { background: rgba(0, 0, 0, 173); border-radius: 20px; }"));
  auto* row = new QHBoxLayout(m_controls);
  row->setContentsMargins(6, 2, 6, 2);
  row->setSpacing(0);
  m_zoomOut = zoomButton(QStringLiteral("remove"), QStringLiteral("Zoom out"), m_controls);
  m_fit = zoomButton(QStringLiteral("fit_screen"), QStringLiteral("Fit to view"), m_controls);
  m_zoomIn = zoomButton(QStringLiteral("add"), QStringLiteral("Zoom in"), m_controls);
  row->addWidget(m_zoomOut);
  row->addWidget(m_fit);
  row->addWidget(m_zoomIn);
  // 0.8 and 1.25 are reciprocals, so one step out undoes one step in, as long as neither runs into
  // a zoom limit.
  connect(m_zoomOut, &QToolButton::clicked, this, [this] { _zoomBy(0.8); });
  connect(m_fit, &QToolButton::clicked, this, [this] { _fitToView(); });
  connect(m_zoomIn, &QToolButton::clicked, this, [this] { _zoomBy(1.25); });

  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] {
    const bool show = m_watcher->watch(timelineShowMainRowProvider);
    if (show != m_showMainRow) {
      m_showMainRow = show;
      relayout();
    }
  });
  // Read before the first relayout(), so that layout already has the stored choice and the
  // callback above lays out again only when the value differs.
  m_showMainRow = m_watcher->watch(timelineShowMainRowProvider);
  m_painter.accentColor = theme.accent;
  relayout();
}

TimelineWidget::~TimelineWidget() = default;

void TimelineWidget::setTimeline(Timeline timeline) {
  m_timeline = std::move(timeline);
  relayout();
}

// A widget without a width yet is laid out as if it were 1200 wide, which keeps the axis width
// positive.
double TimelineWidget::availableWidth() const {
  return width() > 0 ? double(width()) : timeline_widget::kUnboundedWidth;
}

// Rebuilds everything derived from the timeline, width, zoom, accent and Main-lane choice.
// Pointers got from _eventAt() or _laneAt() point into the old layout and must not be used after
// this call.
void TimelineWidget::relayout() {
  const Theme& theme = themeOf(m_ref);
  using namespace timeline_widget;
  // The zoom widens the layout itself, so events spread out and may need fewer rows. A wide view
  // wins over the zoomed width: 1600 pixels at zoom 1 gives 1600, not 1200.
  const double canvasWidth = std::max(availableWidth(), kBaseAxis * m_zoom + kSideSpace);
  m_painter.accentColor = theme.accent;
  try {
    const TimelineScale scale = _scaleFor(m_timeline);
    m_layout = TimelineResolvedLayout::resolve(m_timeline, scale, canvasWidth - kSideSpace, m_showMainRow,
                                               _colorHex(theme.accent), timelineEventLabelSize,
                                               timelineAxisLabelWidth);
    // Counted after resolve() has returned, so a failed layout does not raise the number.
    ++m_layoutCount;
    m_canvasSize = QSizeF(canvasWidth, m_layout->contentHeight() + kAxisBand + kBelowLanes);
    m_error->hide();
    m_viewport->show();
    m_controls->show();
  } catch (...) {
    // A timeline that cannot be laid out shows why instead of a picture.
    m_layout.reset();
    m_canvasSize = QSizeF();
    m_painter.dragRange.reset();
    m_painter.dragEventId.reset();
    m_dragEvent.reset();
    m_error->setText(describeException(std::current_exception()));
    m_error->show();
    m_viewport->hide();
    m_controls->hide();
  }
  // Also done after a failure: the painter must drop the old layout together with the widget.
  m_painter.layout = m_layout;
  // m_canvasSize has to be set by now. Changing the height leads to resizeEvent(), which compares
  // the canvas width with it and then only places the canvas instead of laying out once more. The
  // height is that of the unscaled canvas, so what zooming pushes out of view is reached by
  // panning.
  setFixedHeight(m_layout ? int(std::ceil(m_canvasSize.height())) : 120);
  placeCanvas();
  update();
}

// Fits the children to the widget and the canvas to m_transform without a new layout, which is all
// a pan needs.
void TimelineWidget::placeCanvas() {
  m_viewport->setGeometry(rect());
  m_error->setGeometry(rect().adjusted(16, 16, -16, -16));
  m_controls->adjustSize();
  m_controls->move(timeline_widget::kControlsInset, height() - timeline_widget::kControlsInset - m_controls->height());
  m_controls->raise();
  if (!m_layout) return;
  // The lane names stay 20 pixels in from the view's left edge however far the timeline is panned.
  m_painter.laneNameLeft = std::max(20.0, (20 - m_transform.dx()) / m_zoom);
  // The size is rounded up so that a fraction of a pixel at the right or bottom edge is not cut
  // off.
  m_canvas->setGeometry(int(std::round(m_transform.dx())), int(std::round(m_transform.dy())),
                        int(std::ceil(m_canvasSize.width() * m_zoom)), int(std::ceil(m_canvasSize.height() * m_zoom)));
  m_canvas->update();
}

QString TimelineWidget::errorText() const { return m_layout ? QString() : m_error->text(); }

QWidget* TimelineWidget::captureSurface() const { return m_layout ? m_canvas : nullptr; }

// Paints straight from the layout at pixelRatio, independent of the zoom and pan on screen; the
// result is a null image when there is no layout.
QImage TimelineWidget::renderImage(double pixelRatio) const {
  if (!m_layout) return {};
  QImage image((m_canvasSize * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.scale(pixelRatio, pixelRatio);
  // A copy, so that changing laneNameLeft does not shift the names on screen.
  TimelinePainter whole = m_painter;
  whole.laneNameLeft = 20;  // a picture of the whole timeline has its names at the start
  whole.paint(painter, themeOf(m_ref), m_canvasSize);
  return image;
}

void TimelineWidget::setTransform(const QTransform& transform) { applyTransform(transform); }

void TimelineWidget::applyTransform(const QTransform& transform) {
  m_transform = transform;
  _handleTransform();
  placeCanvas();
}

// Follows a changed m_transform. A pure pan leaves the scale equal and so costs no layout.
void TimelineWidget::_handleTransform() {
  const double next = canvasScaleOf(m_transform);
  if (next != m_zoom) {
    m_zoom = next;
    relayout();
  }
}

// Runs as the initializer of m_gestures, before the constructor's body has made any child widget.
// It may therefore only store functions that capture this, not call them.
CanvasGestures TimelineWidget::makeGestures() {
  CanvasGestureConfig config;
  config.limits = CanvasLimits{kMinZoom, kMaxZoom, 0, 0, 0};
  // One wheel notch multiplies the zoom by e^0.2, about 1.22, and five notches by e, about 2.72.
  config.wheelNotchZoom = std::exp(0.2);
  config.keyZoom = 1.25;
  CanvasGestures::Hooks hooks;
  hooks.view = [this] { return CanvasView::fromTransform(m_transform); };
  hooks.setView = [this](const CanvasView& view) {
    m_transform = view.transform();
    // The order matters: this updates m_zoom and m_canvasSize, which clampPan() reads, and
    // placeCanvas() then needs the clamped translation.
    _handleTransform();
    clampPan();
    placeCanvas();
  };
  hooks.viewportSize = [this] { return QSizeF(size()); };
  hooks.fit = [this] { _fitToView(); };
  return CanvasGestures(config, std::move(hooks));
}

void TimelineWidget::_zoomBy(double factor) {
  if (width() <= 0 || height() <= 0) return;
  const CanvasView now = CanvasView::fromTransform(m_transform);
  const CanvasView next = now.zoomedBy(factor, size(), m_gestures.config().limits);
  // At a zoom limit the view comes back unchanged, and there is nothing to place or repaint.
  if (next == now) return;
  applyTransform(next.transform());
}

// Goes back to the identity transform: zoom 1 with the canvas at the top left. From 1200 pixels
// up, the canvas is then exactly as wide as the widget.
void TimelineWidget::_fitToView() { applyTransform(QTransform()); }

void TimelineWidget::clampPan() {
  using namespace timeline_widget;
  if (!m_layout) return;
  // The viewport stays inside the canvas grown by the boundary margins.
  const QRectF reach(-kMarginX, -kMarginY, m_canvasSize.width() + 2 * kMarginX, m_canvasSize.height() + 2 * kMarginY);
  const CanvasView view{m_zoom, QPointF(m_transform.dx(), m_transform.dy())};
  const QPointF t = view.clampedPan(size(), reach, false).translation;
  // Replaces the translation alone; the scale part must stay as it is, since m_zoom and the layout
  // were derived from it.
  m_transform = QTransform(m_transform.m11(), m_transform.m12(), m_transform.m21(), m_transform.m22(), t.x(), t.y());
}

// Undoes pan and zoom: with dx -300 and zoom 2, viewport x 100 is canvas x (100 + 300) / 2 = 200.
QPointF TimelineWidget::_scenePosition(const QPointF& viewportPoint) const {
  return m_transform.inverted().map(viewportPoint);
}

static void requireLayout(const std::shared_ptr<const TimelineResolvedLayout>& layout) {
  if (!layout) throw Error(QStringLiteral("Timeline layout is not available before the first build"));
}

const TimelineResolvedEvent* TimelineWidget::_eventAt(const QPointF& p) const {
  requireLayout(m_layout);
  // The index names the events whose drawn box holds the point, the later lane and event first.
  for (int key : m_layout->eventIndex().at(p)) {
    const auto [lane, index] = m_layout->eventOfKey(key);
    const TimelineResolvedEvent& e = m_layout->lanes()[lane].events[index];
    const QRectF& r = e.hitRect;
    // Left and top edges belong to the box, right and bottom ones do not, so two boxes that touch
    // do not both claim the shared edge: a box from 100 to 118 holds 100 but not 118.
    if (p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom()) return &e;
  }
  return nullptr;
}

// Finds the lane under a canvas point, or null beside the axis or outside the lanes. Both lane
// edges count, so on a border shared by two lanes the earlier one wins.
const TimelineResolvedLane* TimelineWidget::_laneAt(const QPointF& p) const {
  using namespace timeline_geometry;
  requireLayout(m_layout);
  if (p.x() < kAxisLeft || p.x() > kAxisLeft + m_layout->axisWidth()) return nullptr;
  // Lane tops are measured from below the axis band, while p is measured from the canvas top.
  const double y = p.y() - kAxisBand;
  for (const TimelineResolvedLane& lane : m_layout->lanes()) {
    if (lane.top <= y && y <= lane.top + lane.height) return &lane;
  }
  return nullptr;
}

// Turns a canvas x into a place on the axis. On an axis 1080 wide, 270 right of its start is the
// fraction 0.25; a pointer beyond either end gives that end, so a drag past the edge still has a
// valid coordinate.
TimelineCoordinate TimelineWidget::_coordinateAt(double x) const {
  requireLayout(m_layout);
  const double fraction = std::clamp((x - timeline_geometry::kAxisLeft) / m_layout->axisWidth(), 0.0, 1.0);
  return m_layout->scale().coordinateForFraction(fraction);
}

void TimelineWidget::_handleHover(const QPointF& viewportPoint) {
  using namespace timeline_geometry;
  if (m_painter.dragRange || !m_layout) return;
  const QPointF p = _scenePosition(viewportPoint);
  const TimelineResolvedLane* lane = _laneAt(p);
  if (lane && !_eventAt(p)) {
    // The dot keeps the pointer's x but snaps to the middle of the lane's first row, or to 8 above
    // the lane's bottom when it has no rows.
    const double y = lane->rowCount > 0 ? lane->top + kAxisBand + kLaneHeader + kRowHeight / 2
                                        : lane->top + kAxisBand + lane->height - 8;
    const QPointF next(p.x(), y);
    if (m_painter.hoverPoint != next) {
      // The layout stays as it is: only the dot moves.
      m_painter.hoverPoint = next;
      m_canvas->update();
    }
  } else {
    _clearHover();
  }
}

void TimelineWidget::_clearHover() {
  // Hovering over an event calls this on every mouse move, so without a dot it must not ask for a
  // repaint.
  if (!m_painter.hoverPoint) return;
  m_painter.hoverPoint.reset();
  m_canvas->update();
}

// An event wins over the lane behind it. The requests take their arguments by value, so the owner
// may set a new timeline from inside the call without invalidating what it was given.
void TimelineWidget::_handleTap(const QPointF& viewportPoint) {
  if (!m_layout) return;
  const QPointF p = _scenePosition(viewportPoint);
  if (const TimelineResolvedEvent* event = _eventAt(p)) {
    if (m_requests.onEditEvent) m_requests.onEditEvent(event->event);
    return;
  }
  if (const TimelineResolvedLane* lane = _laneAt(p)) {
    if (m_requests.onAddEvent) m_requests.onAddEvent(_coordinateAt(p.x()), lane->id);
  }
}

void TimelineWidget::_handleLongPressStart(const QPointF& viewportPoint) {
  if (!m_layout) return;
  const TimelineResolvedEvent* event = _eventAt(_scenePosition(viewportPoint));
  if (!event) return;
  try {
    // Built before any drag state is set: if it throws, no half-started drag is left behind.
    const TimelineRange range = timeline_widget::_rangeFor(*event);
    m_dragEvent = event->event;
    m_painter.dragEventId = event->event.id;
    m_painter.dragRange = range;
    m_painter.hoverPoint.reset();
  } catch (const std::exception&) {
    // An event whose stored end precedes its start cannot be dragged.
    return;
  }
  // Forgets the area of an earlier drag. The call after it records where this one is first drawn,
  // so the next move can repaint that place, and the full update also removes the hover dot.
  m_dragRepaint.reset();
  _repaintDragged();
  m_canvas->update();
}

void TimelineWidget::_repaintDragged() {
  const std::optional<QRectF> area = m_painter.dragArea();
  // dragArea() is in canvas units, and the canvas widget updates in its own pixels, so both corner
  // and size are scaled. No pan is added, because the canvas itself is moved.
  const QRectF shown = area ? QRectF(area->topLeft() * m_zoom, area->size() * m_zoom) : QRectF();
  m_canvas->update(m_dragRepaint.next(shown));
}

void TimelineWidget::_handleLongPressMove(const QPointF& viewportPoint) {
  if (!m_dragEvent || !m_painter.dragRange || !m_layout) return;
  try {
    const TimelineCoordinate at = _coordinateAt(_scenePosition(viewportPoint).x());
    // Each move starts from the event's resting range in the current layout, not from the last
    // dragRange, so steps do not build on each other and a reload during the drag is taken into
    // account.
    const TimelineRange resting = timeline_widget::_rangeFor(m_layout->eventById(m_dragEvent->id));
    m_painter.dragRange = m_layout->scale().moveRangePreservingDuration(resting, at);
  } catch (const std::exception&) {
    // Longer than the timeline, or gone from it: the event stays where it was.
    return;
  }
  // Only where the dragged event was and is now.
  _repaintDragged();
}

// Copies the drag into locals and clears it before calling the owner, which may set a new timeline
// from inside the request.
void TimelineWidget::_handleLongPressEnd() {
  const std::optional<TimelineEvent> event = std::move(m_dragEvent);
  const std::optional<TimelineRange> range = m_painter.dragRange;
  // Moving from an optional leaves it engaged, so it has to be reset for _handleLongPressMove() to
  // see that the drag is over.
  m_dragEvent.reset();
  m_painter.dragEventId.reset();
  m_painter.dragRange.reset();
  m_canvas->update();
  // Covers a hold that caught no event, and an event that a reload removed while it was being
  // dragged.
  if (!event || !range || !m_layout || !m_layout->hasEvent(event->id)) return;
  if (range->start() == m_layout->eventById(event->id).start) return;
  if (m_requests.onMoveEvent) m_requests.onMoveEvent(*event, range->start());
}

// Lists the events in the order whose positions activateAccessibleEvent() takes as its index.
std::vector<TimelineWidget::AccessibleEvent> TimelineWidget::accessibleEvents() const {
  std::vector<AccessibleEvent> out;
  if (!m_layout) return out;
  for (const TimelineResolvedLane& lane : m_layout->lanes()) {
    for (const TimelineResolvedEvent& event : lane.events)
      out.push_back({event.hitRect, TimelinePainter::accessibilityLabel(*m_layout, lane, event), event.event});
  }
  return out;
}

void TimelineWidget::activateAccessibleEvent(int index) {
  const auto events = accessibleEvents();
  if (index < 0 || index >= int(events.size()) || !m_requests.onEditEvent) return;
  m_requests.onEditEvent(events[std::size_t(index)].event);
}

void TimelineWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const double canvasWidth = std::max(availableWidth(), timeline_widget::kBaseAxis * m_zoom + timeline_widget::kSideSpace);
  // Below 1200 pixels at zoom 1, a resize from 800 to 900 leaves the canvas at 1200, so the
  // children are moved without laying out again.
  if (m_layout && canvasWidth == m_canvasSize.width()) {
    placeCanvas();
    return;
  }
  relayout();
}

void TimelineWidget::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is masked out so that Ctrl with a keypad key passes the exact comparison too.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const bool command = mods == Qt::ControlModifier || mods == Qt::MetaModifier;
  if (command) {
    if (width() > 0 && height() > 0 && m_gestures.key(event)) {
      event->accept();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void TimelineWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  // Moved in by half a pixel so that the one-pixel outline lies on whole pixels and inside the
  // widget.
  box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  painter.fillPath(box, Qt::white);
  painter.setPen(QPen(QColor(0, 0, 0, 13), 1));
  painter.drawPath(box);
}

void TimelineWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Takes the focus the first time it is shown, so the zoom keys work at once; showing it again
  // later leaves the focus where it is.
  if (!m_focusedOnce) {
    m_focusedOnce = true;
    setFocus(Qt::OtherFocusReason);
  }
}

TimelineViewport::TimelineViewport(TimelineWidget* owner) : QWidget(owner), m_owner(owner) {
  setObjectName(QStringLiteral("timeline-viewport"));
  // Without tracking, Qt sends moves only while a button is held, and the hover dot would not
  // follow the pointer.
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
}

// A press starts undecided: passing the slop first makes it a pan, the timer firing first makes it
// a long press, and a release before either is a tap.
void TimelineViewport::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_pressAt = event->position();
  m_lastPan = event->position();
  m_panning = false;
  m_longPressed = false;
  m_longPressTimer = m_owner->m_clock->singleShot(TimelineWidget::kLongPress, [this] {
    if (!m_pressAt || m_panning) return;
    // Set even when the hold finds no event. Such a press then neither pans nor counts as a tap
    // when released.
    m_longPressed = true;
    m_owner->_handleLongPressStart(*m_pressAt);
  });
}

void TimelineViewport::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (!m_pressAt) {
    m_owner->_handleHover(at);
    return;
  }
  if (m_longPressed) {
    m_owner->_handleLongPressMove(at);
    return;
  }
  // A long press has returned above, so a drag cannot turn into a pan however far the pointer
  // goes.
  if (!m_panning && QLineF(*m_pressAt, at).length() > timeline_widget::kPanSlop) {
    m_panning = true;
    m_longPressTimer.reset();
  }
  if (m_panning) {
    const QTransform& t = m_owner->m_transform;
    // On the first step m_lastPan is still the press point, so the distance within the slop is not
    // lost: pressed at 100 and moved to 107, the canvas moves by 7.
    const QPointF moved = QPointF(t.dx(), t.dy()) + at - m_lastPan;
    m_lastPan = at;
    m_owner->m_transform = QTransform(t.m11(), t.m12(), t.m21(), t.m22(), moved.x(), moved.y());
    m_owner->clampPan();
    m_owner->placeCanvas();
  }
}

void TimelineViewport::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_pressAt) return;
  m_longPressTimer.reset();
  const QPointF at = event->position();
  // Copied and cleared before the handlers run, so that an owner's request that leads back into
  // this widget finds no press in progress.
  const bool longPressed = m_longPressed, panned = m_panning;
  m_pressAt.reset();
  m_longPressed = false;
  m_panning = false;
  if (longPressed) {
    m_owner->_handleLongPressEnd();
  } else if (!panned) {
    m_owner->_handleTap(at);
  }
}

void TimelineViewport::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  m_owner->_clearHover();
}

// The gestures answer through the setView hook, which lays out, clamps and places the canvas.
void TimelineViewport::wheelEvent(QWheelEvent* event) { m_owner->m_gestures.wheel(event); }

}  // namespace qv
