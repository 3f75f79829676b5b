/*
 * Checks the coordinate arithmetic under the timeline and the conversion of timelines stored with
 * older fields. Coordinates are either plain numbers or instants in microseconds, and the two
 * modes do not mix: a scale turns a coordinate into a fraction of its span and back, moves a range
 * inside its bounds and formats values for display. Refused arguments are checked by argument name
 * and message together. The last part passes a timeline with legacy fields through
 * normalizeTimelineForStudio and reads back the current ones.
 */
#include "studio/providers/timeline_scale.h"

#include "platform/text/number_text.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <limits>

namespace qv {
namespace {

Timestamp at(std::int64_t micros) { return Timestamp::fromMicros(micros); }
// The LL suffix makes the product 64-bit: 3,600,000,000 microseconds do not fit a 32-bit int.
constexpr std::int64_t kHour = 3600LL * 1000 * 1000;
constexpr std::int64_t kDay = 24 * kHour;

// The argument name and message of the error `f` throws.
template <class F>
std::pair<QString, QString> failureOf(F f) {
  // Just TimelineArgumentError is turned into a pair; another exception reaches the test runner,
  // and no exception gives two empty strings, which match none of the expected pairs.
  try {
    f();
  } catch (const TimelineArgumentError& e) {
    return {e.argumentName(), e.message()};
  }
  return {};
}

TEST(NumericLabel, PrintsWholeNumbersWithoutDecimalsAndOthersAsDoublesDo) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole values keep all their digits, with no exponent even at 1e22, and negative zero loses its
  // sign.
  const Case cases[] = {{3.0, "3"},
                        {-2.0, "-2"},
                        {0.0, "0"},
                        {-0.0, "0"},
                        {2.5, "2.5"},
                        {1e22, "10000000000000000000000"},
                        {std::nan(""), "NaN"},
                        {INFINITY, "Infinity"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numericLabel(c.value), QString::fromLatin1(c.text));
  }
}

TEST(TimelineCoordinates, CompareWithinAModeAndNeverAcrossModes) {
  EXPECT_LT(compareCoordinates(NumericCoordinate{1}, NumericCoordinate{2}), 0);
  EXPECT_EQ(compareCoordinates(TimestampCoordinate{at(5)}, TimestampCoordinate{at(5)}), 0);
  EXPECT_NE(TimelineCoordinate(NumericCoordinate{0}), TimelineCoordinate(TimestampCoordinate{at(0)}));
  const auto [name, message] = failureOf([] { compareCoordinates(NumericCoordinate{0}, TimestampCoordinate{at(0)}); });
  EXPECT_EQ(name, "other");
  EXPECT_EQ(message, "Timeline coordinates from different modes cannot be compared");
  EXPECT_EQ(coordinateDebugText(NumericCoordinate{2.5}), "NumericCoordinate(2.5)");
}

TEST(TimelineRange, RefusesAnEndBeforeTheStartAndValuesThatAreNotFinite) {
  EXPECT_TRUE(TimelineRange::numeric(3, 3).isPoint());
  EXPECT_FALSE(TimelineRange::numeric(3, 4).isPoint());
  EXPECT_EQ(failureOf([] { TimelineRange::numeric(4, 3); }),
            std::pair(QString("end"), QString("A timeline range end cannot precede its start")));
  // Both ends are bad here and the start is the one named, so it is checked first.
  EXPECT_EQ(failureOf([] { TimelineRange::numeric(NAN, INFINITY); }), std::pair(QString("start"), QString("Must be finite")));
  EXPECT_EQ(failureOf([] { TimelineRange::numeric(0, INFINITY); }), std::pair(QString("end"), QString("Must be finite")));
  EXPECT_EQ(failureOf([] { TimelineScale::numeric(5, 1, "", ""); }),
            std::pair(QString("end"), QString("A timeline scale end cannot precede its start")));
}

TEST(TimelineScale, MapsCoordinatesToFractionsAndBackWithoutClamping) {
  const TimelineScale numbers = TimelineScale::numeric(0, 100, "", "");
  EXPECT_DOUBLE_EQ(numbers.fractionFor(NumericCoordinate{25}), 0.25);
  EXPECT_DOUBLE_EQ(numbers.fractionFor(NumericCoordinate{-50}), -0.5);
  EXPECT_DOUBLE_EQ(numbers.fractionFor(NumericCoordinate{150}), 1.5);
  EXPECT_EQ(numbers.coordinateForFraction(0.3), TimelineCoordinate(NumericCoordinate{30}));

  // A scale whose start equals its end has no span to divide by. It answers 0.5 for a coordinate
  // as far off as 1000, and gives back 7 for fraction 0.9.
  const TimelineScale point = TimelineScale::numeric(7, 7, "", "");
  EXPECT_EQ(point.fractionFor(NumericCoordinate{1000}), 0.5);
  EXPECT_EQ(point.coordinateForFraction(0.9), TimelineCoordinate(NumericCoordinate{7}));

  // 1.5 microseconds rounds away from zero.
  const TimelineScale tiny = TimelineScale::timestamp(at(100), at(103));
  EXPECT_EQ(tiny.coordinateForFraction(0.5), TimelineCoordinate(TimestampCoordinate{at(102)}));
  // The offset is rounded before it is added: -0.5 * 3 = -1.5 becomes -2, giving 98. Rounding the
  // sum 98.5 would give 99.
  EXPECT_EQ(tiny.coordinateForFraction(-0.5), TimelineCoordinate(TimestampCoordinate{at(98)}));

  EXPECT_EQ(failureOf([&] { numbers.coordinateForFraction(NAN); }), std::pair(QString("fraction"), QString("Must be finite")));
  EXPECT_EQ(failureOf([&] { numbers.fractionFor(TimestampCoordinate{at(0)}); }),
            std::pair(QString("coordinate"), QString("Timeline coordinates from different modes cannot be mixed")));
}

TEST(TimelineScale, MovesARangeKeepingItsLengthAndInsideTheScale) {
  const TimelineScale scale = TimelineScale::numeric(0, 100, "", "");
  struct Case {
    double start, end, to, wantStart, wantEnd;
  };
  // The target is the wanted start, held between the scale's start and its end less the range's
  // length. For 20 to 30 moved to 95 the last possible start is 100 - 10 = 90; a point has length
  // 0 and can reach 100.
  const Case cases[] = {{20, 30, 95, 90, 100}, {20, 30, -5, 0, 10}, {0, 100, 40, 0, 100}, {5, 5, 60, 60, 60},
                        {5, 5, 120, 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const TimelineRange moved = scale.moveRangePreservingDuration(TimelineRange::numeric(c.start, c.end), NumericCoordinate{c.to});
    EXPECT_EQ(moved, TimelineRange::numeric(c.wantStart, c.wantEnd));
  }
  // Numbers in this message carry a decimal, 101.0, unlike numericLabel, which prints whole values
  // without one.
  EXPECT_EQ(failureOf([&] { scale.moveRangePreservingDuration(TimelineRange::numeric(0, 101), NumericCoordinate{0}); }),
            std::pair(QString("range"), QString("Range duration (101.0) exceeds scale span (100.0)")));

  const TimelineScale days = TimelineScale::timestamp(at(0), at(kDay));
  // Durations in timestamp mode count hours past 24, so two days read 48:00:00.
  EXPECT_EQ(failureOf([&] { days.moveRangePreservingDuration(TimelineRange::timestamp(at(0), at(2 * kDay)), TimestampCoordinate{at(0)}); }),
            std::pair(QString("range"), QString("Range duration (48:00:00.000000) exceeds scale span (24:00:00.000000)")));
  const TimelineRange late =
      days.moveRangePreservingDuration(TimelineRange::timestamp(at(0), at(kHour)), TimestampCoordinate{at(kDay)});
  EXPECT_EQ(late, TimelineRange::timestamp(at(kDay - kHour), at(kDay)));
}

TEST(TimelineScale, FormatsWithTrimmedPrefixAndSuffix) {
  EXPECT_EQ(TimelineScale::numeric(0, 100, "Year", " AE ").format(NumericCoordinate{12}), "Year 12 AE");
  EXPECT_EQ(TimelineScale::numeric(0, 100, "  ", "").format(NumericCoordinate{2}), "2");
  EXPECT_EQ(TimelineScale::numeric(0, 100, "", "").format(NumericCoordinate{2.25}), "2.25");
  // Built in local time and formatted back in local time, so the expected text holds in whatever
  // zone the test runs.
  const QDateTime local(QDate(2024, 3, 5), QTime(14, 7));
  const Timestamp instant = Timestamp::fromDateTime(local);
  EXPECT_EQ(formatTimelineTimestamp(instant), "Mar 5, 2024 14:07");
  EXPECT_EQ(TimelineScale::timestamp(instant, instant, "CE").format(TimestampCoordinate{instant}), "Mar 5, 2024 14:07 CE");
}

TimelineEvent event(const char* title) {
  TimelineEvent e{};
  e.timelineId = Uuid::mint();
  e.title = QString::fromLatin1(title);
  e.createdAt = at(1000);
  return e;
}

TEST(NormalizeTimeline, MovesLegacyFieldsOntoTheCurrentOnes) {
  Timeline t{};
  t.projectId = Uuid::mint();
  t.name = "Saga";
  t.delineationsCount = 0;
  t.coordinateMode = TimelineCoordinateMode::timestamp;
  t.startDate = at(10 * kDay);
  t.endDate = at(20 * kDay);
  // Belongs to numeric mode, so normalizing in timestamp mode clears it and the numeric copy below
  // keeps it.
  t.startValue = 4;

  const Uuid scene = Uuid::mint();
  TimelineEvent legacyScene = event("Harbour fire");
  legacyScene.sceneId = scene;
  legacyScene.startTimestamp = at(11 * kDay);
  // Carries both the legacy sceneId and a link to a different scene, so a wrongly added second
  // link would show in the count.
  TimelineEvent linked = event("Quay meeting");
  linked.sceneId = scene;
  linked.startTimestamp = at(12 * kDay);
  TimelineEventSceneLink existing{};
  existing.eventId = linked.id;
  existing.sceneId = Uuid::mint();
  existing.createdAt = at(5);
  linked.sceneLinks = std::vector{existing};
  TimelineEvent dated = event("Old date");
  dated.date = at(13 * kDay);
  // The legacy date wins over this end: the event becomes a point on day 13 and the end is
  // dropped.
  dated.endTimestamp = at(15 * kDay);
  t.events = std::vector{legacyScene, linked, dated};

  const Timeline n = normalizeTimelineForStudio(t);
  EXPECT_EQ(n.startTimestamp, at(10 * kDay));
  EXPECT_EQ(n.endTimestamp, at(20 * kDay));
  EXPECT_FALSE(n.startDate || n.endDate || n.startValue);
  ASSERT_EQ(n.events->size(), 3u);
  const TimelineEvent& a = (*n.events)[0];
  ASSERT_EQ(a.sceneLinks->size(), 1u);
  EXPECT_EQ((*a.sceneLinks)[0].sceneId, scene);
  EXPECT_EQ((*a.sceneLinks)[0].eventId, a.id);
  EXPECT_FALSE(a.sceneId);
  const TimelineEvent& b = (*n.events)[1];
  ASSERT_EQ(b.sceneLinks->size(), 1u);  // links already there: none added
  EXPECT_EQ((*b.sceneLinks)[0].sceneId, existing.sceneId);
  const TimelineEvent& c = (*n.events)[2];
  EXPECT_EQ(c.startTimestamp, at(13 * kDay));  // a legacy date makes a point
  EXPECT_FALSE(c.endTimestamp || c.date);

  Timeline numeric = t;
  numeric.coordinateMode = TimelineCoordinateMode::numeric;
  numeric.startTimestamp = at(1);
  // A missing event list comes back present and empty, not absent.
  numeric.events.reset();
  const Timeline m = normalizeTimelineForStudio(numeric);
  EXPECT_FALSE(m.startTimestamp || m.endTimestamp || m.startDate);
  EXPECT_EQ(m.startValue, 4);
  ASSERT_TRUE(m.events);
  EXPECT_TRUE(m.events->empty());
}

}  // namespace
}  // namespace qv
