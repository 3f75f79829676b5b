/*
 * Checks how a timeline becomes pixel geometry: which lanes show, which row an event takes, where
 * marks, titles and axis ticks go, and how lane colours are parsed. The tests build a small
 * timeline, resolve it with fixed text measures so the numbers do not depend on fonts, and look
 * events up by id. Horizontal positions follow x = 60 + fraction * axis width, which is 1000
 * unless a test passes another. Refusals are compared by message text.
 */
#include "studio/planning/timeline/timeline_layout.h"

#include "tests/studio/planning/timeline/timeline_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv::test {
namespace {

// Returns an empty string when f does not throw, so a comparison with a real message fails in that
// case too. Exceptions other than Error pass through to the test runner.
template <class F>
QString messageOf(F f) {
  try {
    f();
  } catch (const Error& e) {
    return e.message();
  }
  return {};
}

TEST(TimelineLayout, ShowsTheMainLaneOnlyWhenItHasAPurpose) {
  Timeline empty = numericTimeline();
  auto layout = resolveFixed(empty);
  ASSERT_EQ(layout->lanes().size(), 1u);
  EXPECT_EQ(layout->lanes()[0].name, "Main");
  EXPECT_FALSE(layout->lanes()[0].id);
  EXPECT_EQ(layout->lanes()[0].height, 40);
  EXPECT_EQ(layout->contentHeight(), 40);

  Timeline withLanes = numericTimeline();
  withLanes.lanes = std::vector{lane(1, "Flashbacks", 1), lane(2, "Political intrigue", 0)};
  // The event belongs to lane 1, so nothing is left for Main and it stays hidden.
  withLanes.events->push_back(numericEvent(10, 5, std::nullopt, timelineTestId(1)));
  layout = resolveFixed(withLanes);
  ASSERT_EQ(layout->lanes().size(), 2u);
  EXPECT_EQ(layout->lanes()[0].name, "Political intrigue");
  EXPECT_EQ(layout->lanes()[1].top, 52);  // 40 + the 12 gap

  layout = resolveFixed(withLanes, 1000, true);
  ASSERT_EQ(layout->lanes().size(), 3u);
  EXPECT_EQ(layout->lanes()[0].name, "Main");
  EXPECT_EQ(layout->lanes()[1].top, 52);

  // An event whose lane was deleted goes to Main, which then shows.
  withLanes.events->push_back(numericEvent(11, 6, std::nullopt, timelineTestId(77)));
  layout = resolveFixed(withLanes);
  ASSERT_EQ(layout->lanes().size(), 3u);
  EXPECT_EQ(layout->lanes()[0].events[0].event.id, timelineTestId(11));

  // Equal sort orders go by the id text.
  Timeline tie = numericTimeline();
  // Both lanes have order 3 and the list holds the larger id first, so sorting by order alone
  // could leave Later id on top.
  tie.lanes = std::vector{lane(5, "Later id", 3), lane(4, "Earlier id", 3)};
  layout = resolveFixed(tie);
  EXPECT_EQ(layout->lanes()[0].name, "Earlier id");
}

TEST(TimelineLayout, PutsEventsInTheFirstRowThatEndsStrictlyBeforeThem) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, std::optional<double>>> events;  // in id order
    std::vector<int> rows;                                          // by event id
  };
  // A row is free again once its last end is below the new start: in the nested case 5 to 6
  // overlaps 0 to 10 and opens row 1, while 11 is past 10 and returns to row 0. An end of 10
  // against a start of 10 does not count as free.
  const Case cases[] = {
      {"touching bars", {{0, 10}, {10, 20}}, {0, 1}},
      {"a gap", {{0, 10}, {11, 20}}, {0, 0}},
      {"nested", {{0, 10}, {5, 6}, {11, 20}}, {0, 1, 0}},
      {"two points at one place", {{3, {}}, {3, {}}}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Timeline t = numericTimeline();
    for (std::size_t i = 0; i < c.events.size(); ++i)
      t.events->push_back(numericEvent(int(i) + 1, c.events[i].first, c.events[i].second));
    const auto layout = resolveFixed(t);
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(layout->eventById(timelineTestId(int(i) + 1)).row, c.rows[i]) << "event " << i + 1;
    // Rows count from 0, hence the + 1. Two rows give 2 * 52 + 40 = 144, where 40 is the height of
    // a lane without events.
    const int rowCount = *std::max_element(c.rows.begin(), c.rows.end()) + 1;
    EXPECT_EQ(layout->lanes()[0].height, rowCount * 52 + 40);
  }
}

TEST(TimelineLayout, PlacesMarksTitlesAndHitAreas) {
  Timeline t = numericTimeline();
  t.events->push_back(numericEvent(1, 50, std::nullopt, std::nullopt, "Dot"));
  t.events->push_back(numericEvent(2, 20, 20, std::nullopt, "Same end"));
  t.events->push_back(numericEvent(3, 20, 60, std::nullopt, "Wide"));
  t.events->push_back(numericEvent(4, 0.1, std::nullopt, std::nullopt, "A long title near the start"));
  t.events->push_back(numericEvent(5, 99.9, std::nullopt, std::nullopt, "A long title near the end"));
  const auto layout = resolveFixed(t);

  const auto& dot = layout->eventById(timelineTestId(1));
  // 82 is the offset of the lanes from the top of the canvas, 26 half of a 52 pixel row.
  const double rowCentre = dot.rowTop + 82 + 26;
  EXPECT_EQ(dot.markRect, QRectF(560 - 7, rowCentre - 7, 14, 14));
  ASSERT_TRUE(dot.labelRect);  // a dot's title always goes below it
  EXPECT_EQ(*dot.labelRect, QRectF(560 - 9, dot.markRect.bottom() + 4, 18, 14));
  EXPECT_EQ(dot.hitRect, dot.markRect.united(*dot.labelRect).adjusted(-7, -7, 7, 7));

  const auto& narrow = layout->eventById(timelineTestId(2));
  EXPECT_EQ(narrow.markRect.width(), 8);  // a stored end equal to the start is still a bar
  EXPECT_EQ(narrow.markRect.center().x(), 260);
  EXPECT_TRUE(narrow.labelRect);

  const auto& wide = layout->eventById(timelineTestId(3));
  EXPECT_EQ(wide.markRect.width(), 400);
  EXPECT_FALSE(wide.labelRect);  // 24 + 12 fits inside 400

  // Centred titles would leave the axis here: value 0.1 lies at x = 61 and 99.9 at 1059, so the
  // title is pushed inwards until its edge meets 60 or 1060.
  EXPECT_EQ(layout->eventById(timelineTestId(4)).labelRect->left(), 60);
  EXPECT_EQ(layout->eventById(timelineTestId(5)).labelRect->right(), 1060);

  EXPECT_EQ(messageOf([&] { layout->eventById(timelineTestId(99)); }),
            "No resolved event for " + timelineTestId(99).toString());
}

TEST(TimelineLayout, AxisTicksSkipTheBoundsAndLoseLabelsThatCollide) {
  Timeline t = numericTimeline();
  t.events->push_back(numericEvent(1, 0));        // on the start bound: no tick
  t.events->push_back(numericEvent(2, 40));
  t.events->push_back(numericEvent(3, 40, 41));   // 40 again, 41 collides with 40's label
  t.events->push_back(numericEvent(4, 50, 100));  // 100 is the end bound
  t.events->push_back(numericEvent(5, 0.5));      // collides with the start label
  const auto layout = resolveFixed(t);
  std::vector<std::pair<QString, bool>> ticks;
  for (const auto& tick : layout->ticks()) ticks.emplace_back(tick.label, tick.labelVisible);
  // One unit is 10 pixels here. Two-digit labels are 12 wide, so 41 at x = 470 runs into 40 at
  // 460, while 50 at 560 is clear. A colliding tick stays in the list and loses its label.
  const std::vector<std::pair<QString, bool>> expected{{"0.5", false}, {"40", true}, {"41", false}, {"50", true}};
  EXPECT_EQ(ticks, expected);
  EXPECT_TRUE(layout->startIndicator().labelVisible);
  EXPECT_EQ(layout->endIndicator().x, 1060);

  // Extents that only touch do not overlap.
  Timeline touching = numericTimeline(0, 1000);
  touching.events->push_back(numericEvent(1, 500));
  touching.events->push_back(numericEvent(2, 518));  // label "518" 18 wide, "500" 18 wide, 18 apart
  const auto l2 = resolveFixed(touching);
  ASSERT_EQ(l2->ticks().size(), 2u);
  EXPECT_TRUE(l2->ticks()[1].labelVisible);
}

TEST(TimelineLayout, RefusesBadArgumentsBeforeReadingAnything) {
  Timeline t = numericTimeline();
  for (double width : {0.0, -1.0, double(INFINITY), double(NAN)}) {
    SCOPED_TRACE(width);
    EXPECT_EQ(messageOf([&] { resolveFixed(t, width); }), "Must be a positive finite value");
  }
  Timeline noEnd = numericTimeline();
  noEnd.endValue.reset();
  // Calls resolve directly with a hand-made scale, so the missing end is met by resolve itself.
  EXPECT_EQ(messageOf([&] {
              TimelineResolvedLayout::resolve(noEnd, TimelineScale::numeric(0, 1, "", ""), 100, false, "", fixedTitleSize,
                                              fixedLabelWidth);
            }),
            "Numeric timelines require endValue");
  Timeline noStart = numericTimeline();
  noStart.events->push_back(numericEvent(1, 0));
  (*noStart.events)[0].startValue.reset();
  EXPECT_EQ(messageOf([&] { resolveFixed(noStart); }), "Numeric events require startValue");
  EXPECT_EQ(messageOf([&] {
              TimelineResolvedLayout::resolve(t, TimelineScale::timestamp(Timestamp(), Timestamp()), 100, false, "",
                                              fixedTitleSize, fixedLabelWidth);
            }),
            "The scale mode must match the timeline coordinate mode");
  EXPECT_EQ(messageOf([&] {
              // The timeline has no events, yet the label measure is still called and its negative
              // width refused.
              TimelineResolvedLayout::resolve(t, TimelineScale::numeric(0, 100, "", ""), 100, false, "", fixedTitleSize,
                                              [](const QString&) { return -1.0; });
            }),
            "Must be finite and non-negative");
}

TEST(TimelineLaneColor, ReadsSixOrEightHexDigitsAndFallsBackOtherwise) {
  struct Case {
    const char* text;
    QRgb argb;
  };
  // One leading # and outer spaces are dropped. Eight digits start with the alpha, so 807c9c74 is
  // 7C9C74 at alpha 80; six digits get alpha FF. Five digits, a second # or a sign give the
  // fallback 6F8A7A.
  const Case cases[] = {{"#7C9C74", 0xFF7C9C74}, {" 807c9c74 ", 0x807C9C74}, {"7c9c74", 0xFF7C9C74},
                        {"", 0xFF6F8A7A},        {"#7C9C7", 0xFF6F8A7A},     {"zzzzzz", 0xFF6F8A7A},
                        {"##7C9C74", 0xFF6F8A7A}, {"+7C9C74", 0xFF6F8A7A}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseTimelineLaneColor(QString::fromLatin1(c.text)).rgba(), c.argb);
  }
}

}  // namespace
}  // namespace qv::test
