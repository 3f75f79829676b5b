/*
 * Drives the timeline view with simulated mouse, keyboard and accessibility input and checks what
 * it reports through its request callbacks. A ViewFixture wires the view to a fake clock and
 * in-memory preferences, and collects requested additions, edits and moves in lists. Tests work in
 * canvas coordinates, often taken from the view's last layout, and map them through the current
 * pan and zoom to the viewport. The fake clock decides what a press on an event becomes: 500
 * milliseconds at rest start a drag, movement before that pans, and a quick release is a click.
 */
#include "studio/planning/timeline/timeline_widget.h"

#include "platform/async/fake_clock.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/planning/timeline/timeline_show_main_row.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/preferences_provider.h"
#include "tests/studio/planning/timeline/timeline_fixtures.h"
#include "tests/support/await_task.h"
#include "tests/support/shown_frame.h"

#include <QAccessible>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The LL comes first so that the whole product is 64-bit; a day is 86,400,000,000 microseconds.
constexpr std::int64_t kDay = 24LL * 3600 * 1000 * 1000;

struct ViewFixture {
  FakeClock clock;
  MemoryPreferences prefs;
  state::Container container{{clockProvider.overrideWithValue(&clock), preferencesProvider.overrideWithValue(&prefs)}};
  std::vector<std::pair<TimelineCoordinate, std::optional<Uuid>>> added;
  std::vector<Uuid> edited;
  std::vector<std::pair<Uuid, TimelineCoordinate>> moved;
  // Declared last, so it is destroyed first, while the clock, the preferences, the container and
  // the lists its callbacks write to still exist.
  std::unique_ptr<TimelineWidget> view;

  explicit ViewFixture(const Timeline& timeline, int width = 800) {
    TimelineWidgetRequests requests;
    // The callbacks capture this, so a fixture must stay where it was built.
    requests.onAddEvent = [this](TimelineCoordinate c, std::optional<Uuid> lane) { added.emplace_back(c, lane); };
    requests.onEditEvent = [this](TimelineEvent e) { edited.push_back(e.id); };
    requests.onMoveEvent = [this](TimelineEvent e, TimelineCoordinate c) { moved.emplace_back(e.id, c); };
    view = std::make_unique<TimelineWidget>(container.ref(), timeline, requests);
    view->resize(width, 400);
    view->show();
  }

  // A canvas point as the viewport sees it (with the current pan and zoom).
  QPoint onScreen(QPointF canvas) const { return view->transform().map(canvas).toPoint(); }
  void click(QPointF canvas) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onScreen(canvas));
  }
};

TEST(TimelineView, CanvasFollowsTheWidthAndTheZoom) {
  struct Case {
    int width;
    double zoom;
    double canvas;
  };
  // The canvas is at least 1200 wide and follows a wider view. Zoom stretches the axis and leaves
  // the two 60 pixel margins alone: (1200 - 120) * 2 + 120 = 2280.
  for (const Case& c : {Case{800, 1, 1200}, Case{1500, 1, 1500}, Case{800, 2, 2280}}) {
    SCOPED_TRACE(c.width);
    ViewFixture f(numericTimeline(), c.width);
    f.view->setTransform(QTransform::fromScale(c.zoom, c.zoom));
    EXPECT_EQ(f.view->canvasSize().width(), c.canvas);
    EXPECT_EQ(f.view->lastLayout()->axisWidth(), c.canvas - 120);
    EXPECT_EQ(f.view->canvasSize().height(), f.view->lastLayout()->contentHeight() + 82 + 60);
  }
}

TEST(TimelineView, ZoomStaysWithinItsLimitsAndFitReturnsToTheStart) {
  ViewFixture f(numericTimeline());
  f.view->setTransform(QTransform::fromScale(9, 9));
  // 9 * 1.25 = 11.25 is over the limit, so the zoom stops at 10.
  f.view->_zoomBy(1.25);
  EXPECT_DOUBLE_EQ(f.view->zoom(), 10);
  const int layouts = f.view->layoutCount();
  f.view->zoomInButton()->click();
  EXPECT_DOUBLE_EQ(f.view->zoom(), 10);
  EXPECT_EQ(f.view->layoutCount(), layouts);  // nothing to do: no new layout

  f.view->setTransform(QTransform::fromScale(0.55, 0.55));
  f.view->zoomOutButton()->click();
  EXPECT_DOUBLE_EQ(f.view->zoom(), 0.5);

  f.view->setTransform(QTransform(2, 0, 0, 2, -300, -40));
  f.view->fitButton()->click();
  EXPECT_TRUE(f.view->transform().isIdentity());
  EXPECT_DOUBLE_EQ(f.view->zoom(), 1);

  f.view->setFocus();
  QTest::keyClick(f.view.get(), Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(f.view->zoom(), 1.25);
  QTest::keyClick(f.view.get(), Qt::Key_0, Qt::MetaModifier);
  EXPECT_DOUBLE_EQ(f.view->zoom(), 1);
  QTest::keyClick(f.view.get(), Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(f.view->zoom(), 1);  // other modifiers held: not the shortcut
}

// Panned by the pointer, the timeline moves under its lane names: they keep 20 pixels from the view's
// left edge, at any zoom, and go back to the start of the lanes when the view does.
TEST(TimelineView, LaneNamesStayInViewWhilePanning) {
  for (double zoom : {1.0, 2.0}) {
    SCOPED_TRACE(zoom);
    ViewFixture f(numericTimeline(), 600);
    f.view->setTransform(QTransform::fromScale(zoom, zoom));
    // The painter state holds canvas units, so the screen position is the pan plus the left edge
    // times the zoom. After a pan of -300 at zoom 2 the left edge must be (20 + 300) / 2 = 160.
    const auto nameOnScreen = [&] { return f.view->transform().dx() + f.view->painterState().laneNameLeft * zoom; };
    // At zoom 2 without a pan, keeping 20 screen pixels would give 10, but the name does not go
    // left of 20 on the canvas.
    EXPECT_DOUBLE_EQ(f.view->painterState().laneNameLeft, 20);
    QWidget* viewport = f.view->viewport();
    // The clock is not advanced during the press, so the movement pans and no long press begins.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(400, 200));
    for (int x = 380; x >= 100; x -= 20) QTest::mouseMove(viewport, QPoint(x, 200));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 200));
    ASSERT_LT(f.view->transform().dx(), -100);  // it did pan
    EXPECT_DOUBLE_EQ(nameOnScreen(), 20);
    f.view->fitButton()->click();
    EXPECT_DOUBLE_EQ(f.view->painterState().laneNameLeft, 20);
  }
}

TEST(TimelineView, ClicksAddOnlyInsideALaneAndOnTheAxisSpan) {
  Timeline t = numericTimeline();
  t.lanes = std::vector{lane(1, "Flashbacks", 0), lane(2, "Harbour", 1)};
  t.events->push_back(numericEvent(10, 50, std::nullopt, timelineTestId(1), "Fire"));
  ViewFixture f(t);
  EXPECT_EQ(f.view->findChild<QWidget*>("timeline-viewport"), f.view->viewport()) << "the viewport's key";
  const auto& lanes = f.view->lastLayout()->lanes();
  ASSERT_EQ(lanes.size(), 2u);
  // Lane tops are relative to the lanes area, which starts 82 down the canvas. The gap between
  // lanes is 12 high, so 6 below the first lane is its middle.
  const double firstTop = lanes[0].top + 82, gapY = lanes[0].top + lanes[0].height + 82 + 6;

  f.click(QPointF(40, firstTop + 60));    // left of the axis
  f.click(QPointF(1150, firstTop + 60));  // right of the axis end (1140)
  f.click(QPointF(300, gapY));            // between the lanes
  EXPECT_TRUE(f.added.empty());

  // x = 600 is the middle of the axis, which runs from 60 to 1140, and so stands for 50. One pixel
  // is about 0.09 units, which the tolerance of 0.1 covers.
  f.click(QPointF(600, lanes[1].top + 82 + 10));  // the lane's name area above its row
  ASSERT_EQ(f.added.size(), 1u);
  EXPECT_EQ(f.added[0].second, timelineTestId(2));
  EXPECT_NEAR(std::get<NumericCoordinate>(f.added[0].first).value, 50, 0.1);

  // The title below the dot opens the event.
  const auto& fire = f.view->lastLayout()->eventById(timelineTestId(10));
  ASSERT_TRUE(fire.labelRect);
  f.click(fire.labelRect->center());
  EXPECT_EQ(f.edited, std::vector<Uuid>{timelineTestId(10)});
  EXPECT_EQ(f.added.size(), 1u);
}

Timeline yearTimeline() {
  Timeline t = numericTimeline();
  t.coordinateMode = TimelineCoordinateMode::timestamp;
  t.startValue.reset();
  t.endValue.reset();
  t.startTimestamp = Timestamp::fromMicros(0);
  t.endTimestamp = Timestamp::fromMicros(365 * kDay);
  TimelineEvent trip{};
  trip.id = timelineTestId(20);
  trip.timelineId = t.id;
  trip.title = "Voyage";
  trip.startTimestamp = Timestamp::fromMicros(100 * kDay);
  trip.endTimestamp = Timestamp::fromMicros(110 * kDay);
  trip.createdAt = Timestamp::fromMillis(1);
  t.events = std::vector{trip};
  return t;
}

TEST(TimelineView, ALongPressDragMovesTheStartAndKeepsTheEventInside) {
  ViewFixture f(yearTimeline());
  const auto layout = f.view->lastLayout();
  const QPointF grab = layout->eventById(timelineTestId(20)).markRect.center();
  QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, f.onScreen(grab));
  f.clock.advance(std::chrono::milliseconds(500));
  ASSERT_TRUE(f.view->painterState().dragRange);
  QTest::mouseMove(f.view->viewport(), f.onScreen(QPointF(60 + layout->axisWidth(), grab.y())));
  QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, f.onScreen(QPointF(60 + layout->axisWidth(), grab.y())));
  ASSERT_EQ(f.moved.size(), 1u);
  // The pointer asks for a start on day 365, but the trip lasts 10 days, so the last start that
  // keeps it inside is 365 - 10 = 355.
  EXPECT_EQ(f.moved[0].second, TimelineCoordinate(TimestampCoordinate{Timestamp::fromMicros(355 * kDay)}));
  EXPECT_FALSE(f.view->painterState().dragRange);
  EXPECT_TRUE(f.edited.empty());
}

TEST(TimelineView, ADragRepaintsOnlyTheDraggedEventAndLeavesNothingBehind) {
  Timeline t = numericTimeline(0, 100);
  t.events->push_back(numericEvent(1, 10, std::nullopt, std::nullopt, "Lighthouse lit"));
  t.events->push_back(numericEvent(2, 30, 60, std::nullopt, "Storm season"));
  t.events->push_back(numericEvent(3, 32, std::nullopt, std::nullopt, "Wreck"));
  ViewFixture f(t);
  const QPointF grab = f.view->lastLayout()->eventById(timelineTestId(1)).markRect.center();
  QPoint at = f.onScreen(grab);
  QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, at);
  f.clock.advance(std::chrono::milliseconds(500));
  // Along the axis, over the bar and the other mark, and back.
  for (const int dx : {40, 120, 200, 250, -300}) {
    // The steps add up. The mark starts at x = 168 and stops at 208, 328, 528, 778 and 478; the
    // bar covers 384 to 708, so the third and last stops lie within its span and the fourth is
    // beyond it.
    at += QPoint(dx, 0);
    QTest::mouseMove(f.view->viewport(), at);
    // Compares what the view shows after its partial repaint with a full paint; a difference would
    // be a leftover of the previous position or a missing piece.
    ASSERT_EQ(qvtest::pixelsUnlikeAFullPaint(*f.view), 0) << "after a step to " << at.x();
  }
  QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(qvtest::pixelsUnlikeAFullPaint(*f.view), 0);
  EXPECT_EQ(f.moved.size(), 1u);
}

TEST(TimelineView, ALongPressWithoutAMoveOrBackToTheStartReportsNothing) {
  // One unit per pixel on an axis of 2048, so every position maps exactly.
  Timeline t = numericTimeline(0, 2048);
  t.events->push_back(numericEvent(1, 128, 138));
  ViewFixture f(t, 2168);
  ASSERT_EQ(f.view->lastLayout()->axisWidth(), 2048);
  const QPointF grab = f.view->lastLayout()->eventById(timelineTestId(1)).markRect.center();
  QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, f.onScreen(grab));
  f.clock.advance(std::chrono::milliseconds(500));
  QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, f.onScreen(grab));
  EXPECT_TRUE(f.moved.empty());
  EXPECT_TRUE(f.edited.empty());  // a long press is no click

  QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, f.onScreen(grab));
  f.clock.advance(std::chrono::milliseconds(500));
  QTest::mouseMove(f.view->viewport(), f.onScreen(QPointF(400, grab.y())));
  // The start goes to the pointer, wherever the bar was grabbed: 400 - 60 = 340, although the grab
  // was at the centre, 5 pixels into the bar.
  EXPECT_EQ(f.view->painterState().dragRange->start(), TimelineCoordinate(NumericCoordinate{340}));
  // 188 is 60 + 128, the start the event already has, so the release reports no move.
  QTest::mouseMove(f.view->viewport(), f.onScreen(QPointF(188, grab.y())));
  QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, f.onScreen(QPointF(188, grab.y())));
  EXPECT_TRUE(f.moved.empty());

  // A press that moves before half a second pans instead of dragging.
  QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, f.onScreen(grab));
  QTest::mouseMove(f.view->viewport(), f.onScreen(grab) + QPoint(-40, 0));
  // The press has already become a pan, so the half second passing now must not start a drag.
  f.clock.advance(std::chrono::milliseconds(500));
  QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, f.onScreen(grab) + QPoint(-40, 0));
  EXPECT_FALSE(f.view->painterState().dragRange);
  EXPECT_TRUE(f.moved.empty());
  EXPECT_TRUE(f.edited.empty());
  EXPECT_EQ(f.view->transform().dx(), -40);
}

TEST(TimelineView, HoverMovesTheDotWithoutLayingOutAgain) {
  ViewFixture f(numericTimeline());
  const int layouts = f.view->layoutCount();
  const auto& main = f.view->lastLayout()->lanes()[0];
  f.view->_handleHover(f.onScreen(QPointF(300, main.top + 82 + 20)));
  ASSERT_TRUE(f.view->painterState().hoverPoint);
  // An empty lane is 40 high, which puts the line at 82 + 40 - 8 = 114 when the lane is at the
  // top.
  EXPECT_EQ(f.view->painterState().hoverPoint->y(), main.top + 82 + main.height - 8);  // its one guide line
  f.view->_handleHover(f.onScreen(QPointF(20, main.top + 82 + 20)));
  EXPECT_FALSE(f.view->painterState().hoverPoint);
  EXPECT_EQ(f.view->layoutCount(), layouts);
}

TEST(TimelineView, TheMainRowSwitchAndUnusableTimelinesReachTheView) {
  Timeline t = numericTimeline();
  t.lanes = std::vector{lane(1, "Flashbacks", 0)};
  ViewFixture f(t);
  EXPECT_EQ(f.view->lastLayout()->lanes().size(), 1u);
  f.container.notifier(timelineShowMainRowProvider).setShowMainRow(true);
  // The change reaches the view through the container and may arrive after the call returns, so
  // the test waits for the new layout.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.view->lastLayout()->lanes().size() == 2u; }));
  EXPECT_EQ(f.prefs.getBool("timeline_show_empty_main_row"), true);

  Timeline broken = numericTimeline();
  broken.startValue.reset();
  f.view->setTimeline(broken);
  // A timeline that cannot be laid out leaves no layout at all, not the last good one, so code
  // using lastLayout() has to expect null.
  EXPECT_FALSE(f.view->lastLayout());
  EXPECT_EQ(f.view->errorText(), "Numeric timelines require startValue");
  f.click(QPointF(300, 150));  // no layout: nothing happens, nothing throws
  EXPECT_TRUE(f.added.empty());
}

TEST(TimelineView, AccessibleNodesNameEachEventWithItsPlaceAndLane) {
  Timeline t = numericTimeline();
  t.valuePrefix = "Year";
  t.events->push_back(numericEvent(1, 12, std::nullopt, std::nullopt, "Siege"));
  t.events->push_back(numericEvent(2, 3, 5, std::nullopt, "Winter"));
  ViewFixture f(t);
  const auto nodes = f.view->accessibleEvents();
  ASSERT_EQ(nodes.size(), 2u);
  // Nodes do not follow insertion order: Winter at 3 was added second and comes first. A point
  // reads as at, a bar as from and to, and the lane name closes the label.
  EXPECT_EQ(nodes[0].label, "Winter, from Year 3 to Year 5, Main");
  EXPECT_EQ(nodes[1].label, "Siege, at Year 12, Main");
  QAccessibleInterface* viewport = QAccessible::queryAccessibleInterface(f.view->viewport());
  ASSERT_NE(viewport, nullptr);
  ASSERT_EQ(viewport->childCount(), 2);
  QAccessibleInterface* siege = viewport->child(1);
  EXPECT_EQ(siege->role(), QAccessible::Button);
  EXPECT_EQ(siege->text(QAccessible::Name), "Siege, at Year 12, Main");
  ASSERT_NE(siege->actionInterface(), nullptr);
  // Pressing through the accessibility interface ends in the same edit request as a click on the
  // event.
  siege->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(f.edited, std::vector<Uuid>{timelineTestId(1)});
}

}  // namespace
}  // namespace qv::test
