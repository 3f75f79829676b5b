/*
 * Builds timelines, lanes and events from small numbers, so that a test can name a record again by
 * its number alone. The builders share one id scheme and one timeline id, which lets their results
 * be put together without further linking. The same values can be laid out with fixed text sizes
 * through resolveFixed, or put on the local server with serveTimelines and read back with
 * storedTimelines.
 */
#pragma once

// Small timelines for the timeline suites: a numeric one from 0 to 100 and lanes and events added
// by value; and timelines kept by the local server behind the double.

#include "client/protocol/definitions/timeline.h"
#include "studio/planning/timeline/timeline_layout.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"
#include "tests/support/server_double/local_backing.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qv::test {

// The number is padded with zeros to twelve digits, so 900 ends in 000000000900. Equal numbers
// give equal ids whatever the record, so lanes and events in one test should use different ones.
inline Uuid timelineTestId(int n) { return Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

inline Timeline numericTimeline(double start = 0, double end = 100) {
  Timeline t{};
  t.id = timelineTestId(900);
  t.projectId = timelineTestId(901);
  t.name = QStringLiteral("Harbour chronicle");
  t.coordinateMode = TimelineCoordinateMode::numeric;
  t.startValue = start;
  t.endValue = end;
  t.delineationsCount = 0;
  t.createdAt = Timestamp::fromMillis(1000);
  // The event list is present but empty, so tests may push into it directly; lanes and affixes
  // stay unset.
  t.events = std::vector<TimelineEvent>{};
  return t;
}

inline TimelineLane lane(int n, const QString& name, std::int64_t sortOrder, const QString& color = "#5B7FA6") {
  TimelineLane l{};
  l.id = timelineTestId(n);
  // Matches the id set by numericTimeline; a timeline given another id needs this changed too.
  l.timelineId = timelineTestId(900);
  l.name = name;
  l.color = color;
  l.sortOrder = sortOrder;
  l.createdAt = Timestamp::fromMillis(1000);
  return l;
}

inline TimelineEvent numericEvent(int n, double start, std::optional<double> end = std::nullopt,
                                  std::optional<Uuid> laneId = std::nullopt, const QString& title = QString()) {
  TimelineEvent e{};
  e.id = timelineTestId(n);
  e.timelineId = timelineTestId(900);
  e.laneId = laneId;
  // An empty title is replaced by one made from the number, such as "Event 5", so this builder
  // cannot make an untitled event.
  e.title = title.isEmpty() ? QStringLiteral("Event %1").arg(n) : title;
  e.startValue = start;
  e.endValue = end;
  e.createdAt = Timestamp::fromMillis(1000);
  return e;
}

// Titles 6 wide per character and 14 high; axis labels 6 wide per character.
inline QSizeF fixedTitleSize(const QString& title) { return QSizeF(6.0 * title.size(), 14); }
// Sizes that depend on length alone keep the layout independent of installed fonts: a label of
// five characters is 30 wide.
inline double fixedLabelWidth(const QString& label) { return 6.0 * label.size(); }

inline std::shared_ptr<const TimelineResolvedLayout> resolveFixed(const Timeline& t, double axisWidth = 1000,
                                                                  bool showEmptyMainRow = false) {
  // Both range ends are read without a check, so the timeline must have a start and an end value.
  // Missing affixes count as empty text.
  const TimelineScale scale = TimelineScale::numeric(*t.startValue, *t.endValue, t.valuePrefix.value_or(QString()),
                                                     t.valueSuffix.value_or(QString()));
  return TimelineResolvedLayout::resolve(t, scale, axisWidth, showEmptyMainRow, QStringLiteral("#ff336699"),
                                         fixedTitleSize, fixedLabelWidth);
}

// A project's timelines, each made through the local server's own calls (the timeline, then its lanes,
// then its events), and the server answering every timeline call from then on.
inline qvtest::LocalBacking& serveTimelines(qvtest::FakeServer& server, const Uuid& projectId,
                                           const std::vector<Timeline>& timelines = {}) {
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
  // The project has to exist before timelines are created in it.
  backing.ensureProject(projectId.toString());
  const auto made = [&](const char* method, Json args) {
    // A refused call is reported with its method name, and the set-up goes on to the next record.
    EXPECT_TRUE(backing.call(QStringLiteral("timeline"), QString::fromLatin1(method), std::move(args))) << method;
  };
  for (const Timeline& t : timelines) {
    // Lanes and events refer to their timeline, and events may refer to lanes, so they are created
    // in that order.
    made("createTimeline", Json{{"timeline", toJson(t)}});
    for (const TimelineLane& l : t.lanes.value_or(std::vector<TimelineLane>{})) made("createTimelineLane", Json{{"lane", toJson(l)}});
    for (const TimelineEvent& e : t.events.value_or(std::vector<TimelineEvent>{}))
      made("createTimelineEvent", Json{{"event", toJson(e)}, {"sceneIds", Json::array()}, {"worldNodeIds", Json::array()}});
  }
  // The routes are set after the records are made. Those went straight to the backing, so they do
  // not pass through the server double as calls of the code under test.
  for (const char* method : {"getTimelinesForProject", "createTimeline", "updateTimeline", "deleteTimeline",
                             "createTimelineLane", "updateTimelineLane", "deleteTimelineLane", "createTimelineEvent",
                             "updateTimelineEvent", "deleteTimelineEvent"})
    backing.route(QStringLiteral("timeline"), QString::fromLatin1(method), {});
  return backing;
}

// A project's timelines as the server holds them, with their lanes and events.
inline std::vector<Timeline> storedTimelines(qvtest::LocalBacking& backing, const Uuid& projectId) {
  // A listing that fails is read as an empty one, so an empty result alone does not prove that the
  // project has no timelines.
  const Json listed = backing
                          .call(QStringLiteral("timeline"), QStringLiteral("getTimelinesForProject"),
                                Json{{"projectId", projectId.toString().toStdString()}})
                          .value_or(Json::array());
  std::vector<Timeline> out;
  for (const Json& t : listed) out.push_back(fromJson<Timeline>(t));
  return out;
}

}  // namespace qv::test
