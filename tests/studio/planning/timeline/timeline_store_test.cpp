/*
 * Checks the timeline write actions against a server double, online and offline. Online, an action
 * becomes server calls, and the tests read both the request bodies and what the server then holds.
 * Offline, the same action changes the cached project list and adds an entry to the operation
 * queue, so the tests compare cache and queue. A Log collects app events and debug lines in one
 * list, which lets a test check that a write announced something or stayed silent. The last test
 * follows a stored legacy scene field through loading to the list of events for a scene.
 */
#include "studio/providers/timeline_provider.h"

#include "client/protocol/remote_call_exception.h"
#include "studio/events/app_event_bus.h"
#include "studio/local/operation_queue.h"
#include "studio/providers/project_loaders.h"
#include "tests/studio/planning/timeline/timeline_fixtures.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "tests/support/server_double/route_json.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;
// The local server keeps the timelines (serveTimelines). Faults only: failed lane deletes and timeline saves.

// Every event text and every debug line, in order.
struct Log {
  // Declared first so that it exists before the subscription below can append to it, and outlives
  // that subscription.
  QStringList lines;
  AppEventSubscription events = appEventBus().subscribe([this](const AppEventPtr& e) { lines << e->text(); });
  // Qt takes a plain function pointer here, so the lambda cannot capture this and finds the log
  // through current(). The handler is installed before the constructor body sets that slot, hence
  // the null test. Messages are kept in the list and not passed on to the previous handler.
  QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    if (current()) current()->lines << "log " + text;
  });
  // One slot for the whole program, returned by reference so that it can be assigned. Two logs
  // alive at once would overwrite each other's entry, so a test keeps one.
  static Log*& current() {
    static Log* log = nullptr;
    return log;
  }
  Log() { current() = this; }
  // The order matters: the subscription and the handler are detached first, and the slot is
  // cleared last, when the handler no longer reads it.
  ~Log() {
    events.cancel();
    qInstallMessageHandler(previous);
    current() = nullptr;
  }
};

Timeline projectTimeline(const QString& name = "Harbour chronicle") {
  Timeline t = numericTimeline();
  t.projectId = kProjectId;
  t.name = name;
  return t;
}

// Reads the cached text straight from the cache, past the providers. A missing entry gives an
// empty list, so emptiness alone does not tell a deleted timeline from a list that was not cached.
std::vector<Timeline> cachedTimelines(ManuscriptFixture& f) {
  const auto text = await(f.cache.get(CK::timelines(kProjectId)));
  return text ? timelineListFromText(*text) : std::vector<Timeline>{};
}

using qvtest::route_json::body;

TEST(TimelineStore, OnlineAddTimelineSendsTheTimelineThenItsLanesThenItsEvents) {
  ManuscriptFixture f;
  qvtest::LocalBacking& backing = serveTimelines(f.server, kProjectId);
  Timeline t = projectTimeline();
  const Uuid createdId = t.id;  // the server keeps the id it is sent
  t.lanes = std::vector{lane(1, "Flashbacks", 0), lane(2, "Political intrigue", 1)};
  t.events = std::vector{numericEvent(11, 1, std::nullopt, timelineTestId(1)), numericEvent(12, 2),
                         numericEvent(13, 3, 5, timelineTestId(2))};
  (*t.events)[1].sceneId = timelineTestId(700);  // legacy single scene travels in the id list

  Log log;
  const Timeline created = await(TimelineActions::addTimeline(f.ref(), kProjectId, t));
  EXPECT_EQ(created.id, createdId);

  QStringList order;
  for (const auto& call : f.server.calls())
    if (call.endpoint == "timeline") order << call.method;
  // Six calls for one action: the timeline, two lanes, three events. Events come last, after the
  // lanes whose ids they carry.
  EXPECT_EQ(order, (QStringList{"createTimeline", "createTimelineLane", "createTimelineLane", "createTimelineEvent",
                                "createTimelineEvent", "createTimelineEvent"}));
  const auto lanes = f.server.callsOf("timeline", "createTimelineLane");
  EXPECT_EQ(body(lanes[0])["lane"]["id"], timelineTestId(1).toString().toStdString());
  EXPECT_EQ(body(lanes[1])["lane"]["timelineId"], createdId.toString().toStdString());
  const auto events = f.server.callsOf("timeline", "createTimelineEvent");
  EXPECT_EQ(body(events[0])["event"]["laneId"], timelineTestId(1).toString().toStdString());
  EXPECT_EQ(body(events[2])["event"]["timelineId"], createdId.toString().toStdString());
  EXPECT_EQ(body(events[1])["sceneIds"], Json::array({timelineTestId(700).toString().toStdString()}));
  EXPECT_EQ(log.lines, QStringList{"Created timeline \"Harbour chronicle\""});
  const std::vector<Timeline> stored = storedTimelines(backing, kProjectId);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "Harbour chronicle");
  EXPECT_EQ(stored[0].lanes.value_or(std::vector<TimelineLane>{}).size(), 2u);
  EXPECT_EQ(stored[0].events.value_or(std::vector<TimelineEvent>{}).size(), 3u);
}

TEST(TimelineStore, OnlineEventWritesSendLinksOnlyAsIdListsAndFireNoEvents) {
  ManuscriptFixture f;
  Timeline onServer = projectTimeline();
  onServer.lanes = std::vector{lane(1, "Flashbacks", 0)};
  qvtest::LocalBacking& backing = serveTimelines(f.server, kProjectId, {onServer});
  TimelineEvent event = numericEvent(11, 4);
  // The event carries scene 700 in the legacy field and 701 as a link, while the call below passes
  // 701 and 702. Two sceneIds in the request show that the passed list is what counts.
  event.sceneId = timelineTestId(700);
  TimelineEventSceneLink link{};
  link.eventId = event.id;
  link.sceneId = timelineTestId(701);
  link.createdAt = Timestamp::fromMillis(5);
  event.sceneLinks = std::vector{link};

  Log log;
  const std::vector<Uuid> scenes{timelineTestId(701), timelineTestId(702)};
  const TimelineEvent sent = await(TimelineActions::addEvent(f.ref(), kProjectId, timelineTestId(900), event, scenes, {}));
  const Json call = body(f.server.callsOf("timeline", "createTimelineEvent").at(0));
  // addEvent gives the event a new id before sending it and returns the event with that same id,
  // so later calls must use sent.id and not event.id.
  EXPECT_NE(call["event"]["id"], event.id.toString().toStdString());
  EXPECT_EQ(sent.id.toString().toStdString(), call["event"]["id"]);
  for (const char* key : {"sceneId", "scene", "sceneLinks", "worldNodeLinks"}) EXPECT_FALSE(call["event"].contains(key)) << key;
  EXPECT_EQ(call["sceneIds"].size(), 2u);

  ASSERT_EQ(storedTimelines(backing, kProjectId).at(0).events.value_or(std::vector<TimelineEvent>{}).size(), 1u);
  await(TimelineActions::updateLane(f.ref(), kProjectId, lane(1, "Flashbacks, older", 0)));
  await(TimelineActions::deleteEvent(f.ref(), kProjectId, timelineTestId(900), sent.id));
  EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join("\n").toStdString();
  const Timeline stored = storedTimelines(backing, kProjectId).at(0);
  EXPECT_TRUE(stored.events.value_or(std::vector<TimelineEvent>{}).empty());
  ASSERT_EQ(stored.lanes.value_or(std::vector<TimelineLane>{}).size(), 1u);
  EXPECT_EQ(stored.lanes->at(0).name, "Flashbacks, older");

  // A failed lane call reaches the caller without a debug line; the list still reloads.
  f.server.expect("timeline", "deleteTimelineLane", Reply::statusOnly(500));
  const int loadsBefore = f.server.callsOf("timeline", "getTimelinesForProject").size();
  f.c().read(timelinesProvider(ListOwnerId(kProjectId)));
  // await rethrows the failure of the action, so the 500 from the server surfaces here as an
  // exception.
  EXPECT_THROW(await(TimelineActions::deleteLane(f.ref(), kProjectId, timelineTestId(900), timelineTestId(1))),
               RemoteCallException);
  EXPECT_TRUE(log.lines.isEmpty());
  await(f.c().future(timelinesProvider(ListOwnerId(kProjectId))));
  EXPECT_GT(f.server.callsOf("timeline", "getTimelinesForProject").size(), loadsBefore);
}

TEST(TimelineStore, DeletingAnUnlistedTimelineNamesItEmptyAndFailuresAreLogged) {
  ManuscriptFixture f;
  // On the server, but not in any list the studio has loaded.
  Timeline unlisted = projectTimeline("Tidewater");
  unlisted.id = timelineTestId(42);
  qvtest::LocalBacking& backing = serveTimelines(f.server, kProjectId, {unlisted, projectTimeline()});
  Log log;
  await(TimelineActions::deleteTimeline(f.ref(), kProjectId, timelineTestId(42)));
  // The name comes from the loaded list, which does not hold this timeline, so the text has an
  // empty pair of quotes. The delete is sent all the same.
  EXPECT_EQ(log.lines, QStringList{"Deleted timeline \"\""});
  ASSERT_EQ(storedTimelines(backing, kProjectId).size(), 1u);
  EXPECT_EQ(storedTimelines(backing, kProjectId)[0].name, "Harbour chronicle");

  log.lines.clear();
  f.server.expect("timeline", "updateTimeline", Reply::statusOnly(500));
  EXPECT_THROW(await(TimelineActions::updateTimeline(f.ref(), kProjectId, projectTimeline())), RemoteCallException);
  ASSERT_EQ(log.lines.size(), 1);
  // The failure is both logged and rethrown. The leading word log is the mark that Log puts on
  // debug lines, and startsWith leaves room for the error's own text.
  EXPECT_TRUE(log.lines[0].startsWith("log Error updating timeline: ")) << log.lines[0].toStdString();
}

TEST(TimelineStore, OfflineWritesPatchTheCachedListAndQueueEachWrite) {
  ManuscriptFixture f;
  f.goOffline();
  Log log;
  Timeline t = projectTimeline();
  t.lanes = std::vector{lane(1, "Flashbacks", 0)};
  t.events = std::vector{numericEvent(11, 1, std::nullopt, timelineTestId(1))};
  const Timeline stored = await(TimelineActions::addTimeline(f.ref(), kProjectId, t));
  // Offline the timeline gets a new id, where online it keeps the one it was sent with. Code that
  // goes on with it must use the returned record.
  EXPECT_NE(stored.id, t.id);
  auto cached = cachedTimelines(f);
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_EQ(cached[0].id, stored.id);
  EXPECT_EQ((*cached[0].lanes)[0].timelineId, t.id);  // nested records keep their old timeline id
  auto queued = f.stored();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_TRUE(queued[0].id.endsWith("_create_timeline"));
  // timelineJson is a string holding JSON inside the JSON payload, so it has to be parsed a second
  // time.
  const Json sentJson = parseJson(QByteArray::fromStdString(queued[0].payloadJson()["timelineJson"].get<std::string>()));
  EXPECT_EQ(sentJson["id"], stored.id.toString().toStdString());
  EXPECT_EQ(sentJson["events"][0]["timelineId"], t.id.toString().toStdString());

  // Two updates of one timeline compact to the later one; two event updates stay two.
  Timeline renamed = stored;
  renamed.name = "Quay chronicle";
  await(TimelineActions::updateTimeline(f.ref(), kProjectId, renamed));
  renamed.name = "Dock chronicle";
  await(TimelineActions::updateTimeline(f.ref(), kProjectId, renamed));
  EXPECT_EQ(cachedTimelines(f)[0].name, "Dock chronicle");

  const TimelineEvent added = await(TimelineActions::addEvent(f.ref(), kProjectId, stored.id, numericEvent(12, 5), {timelineTestId(701), timelineTestId(702)}, {timelineTestId(800)}));
  EXPECT_EQ(added.id.toString(), added.id.toString().toLower());
  ASSERT_EQ(added.sceneLinks->size(), 2u);
  // Offline the links are built from the passed ids alone, so they hold no scene record.
  EXPECT_FALSE((*added.sceneLinks)[0].scene);
  EXPECT_EQ((*added.worldNodeLinks)[0].worldNodeId, timelineTestId(800));
  TimelineEvent moved = added;
  moved.startValue = 6;
  await(TimelineActions::updateEvent(f.ref(), kProjectId, moved, {}, {}));
  moved.startValue = 7;
  await(TimelineActions::updateEvent(f.ref(), kProjectId, moved, {}, {}));

  const TimelineLane newLane = await(TimelineActions::addLane(f.ref(), kProjectId, stored.id, lane(2, "Harbour", 1)));
  await(TimelineActions::deleteLane(f.ref(), kProjectId, stored.id, timelineTestId(1)));
  cached = cachedTimelines(f);
  ASSERT_EQ(cached[0].lanes->size(), 1u);
  EXPECT_EQ((*cached[0].lanes)[0].id, newLane.id);
  // Event 11 from the start and the one added since. The deleted lane's event is not moved here;
  // the layout puts events with an unknown lane into Main.
  ASSERT_EQ(cached[0].events->size(), 2u);
  EXPECT_EQ((*cached[0].events)[0].laneId, timelineTestId(1));  // events of a deleted lane keep its id
  EXPECT_EQ((*cached[0].events)[1].startValue, 7);

  // Writes to a timeline the cache lacks leave the cache alone and are still queued.
  await(TimelineActions::deleteEvent(f.ref(), kProjectId, timelineTestId(404), timelineTestId(11)));

  // Nine writes were queued; compacting merges the two timeline updates and leaves eight.
  // section('_', 1) cuts the part before the first underscore, so an id ending in _create_timeline
  // yields create_timeline.
  QStringList suffixes;
  for (const auto& entry : OperationQueue::compact(f.stored())) suffixes << entry.id.section('_', 1);
  EXPECT_EQ(suffixes, (QStringList{"create_timeline", "update_timeline", "createTimelineEvent", "updateTimelineEvent",
                                   "updateTimelineEvent", "createTimelineLane", "deleteTimelineLane",
                                   "deleteTimelineEvent"}));
  EXPECT_EQ(cachedTimelines(f).size(), 1u);
  EXPECT_TRUE(log.lines.isEmpty());  // no events offline

  await(TimelineActions::deleteTimeline(f.ref(), kProjectId, stored.id));
  EXPECT_TRUE(cachedTimelines(f).empty());
}

TEST(TimelineStore, SceneEventsFollowTheProjectsTimelines) {
  ManuscriptFixture f;
  EXPECT_TRUE(f.c().read(sceneTimelineEventsProvider(std::nullopt)).pairs.empty());
  Timeline t = projectTimeline();
  TimelineEvent linked = numericEvent(11, 1);
  linked.sceneId = kSceneId;  // the legacy field becomes a link when loaded
  t.events = std::vector{numericEvent(10, 0), linked};
  // Stored as an older server kept them, the event's scene in the legacy field; this server hands them
  // back as stored.
  qvtest::LocalBacking& backing = serveTimelines(f.server, kProjectId);
  Json events = Json::array();
  for (const TimelineEvent& e : *t.events) events.push_back(toJson(e));
  backing.putRecords(QStringLiteral("Timeline"), kProjectId.toString(), Json::array({toJson(t)}), "projectId");
  backing.putRecords(QStringLiteral("TimelineEvent"), kProjectId.toString(), events, "timelineId");
  EXPECT_TRUE(f.c().read(sceneTimelineEventsProvider(kSceneId)).pairs.empty());  // still loading
  f.loadProject();
  await(f.c().future(timelinesProvider(ListOwnerId(kProjectId))));
  // The scene list is derived from the timelines and can follow them a turn later, so the test
  // keeps the event loop running until it fills.
  ASSERT_TRUE(pumpUntil([&] { return !f.c().read(sceneTimelineEventsProvider(kSceneId)).pairs.empty(); }));
  const auto pairs = f.c().read(sceneTimelineEventsProvider(kSceneId)).pairs;
  ASSERT_EQ(pairs.size(), 1u);
  // Event 10 has no scene and is left out; the pair joins the event with the timeline it belongs
  // to.
  EXPECT_EQ(pairs[0].first.id, linked.id);
  EXPECT_EQ(pairs[0].second.name, "Harbour chronicle");
}

}  // namespace
}  // namespace qv::test
