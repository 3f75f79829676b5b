/*
 * Checks three helpers for timeline events: one lists the scenes of an event, one packs an event
 * write into a stored operation entry, and one sends a stored entry again through a client. The
 * first two tests work on values in memory. The last builds an entry, takes a list out of its
 * payload and replays it against a fake server, then checks both the request that went out and the
 * record the store kept. The timeline and the scene are put in the store before the replay, since
 * the event and its link name them.
 */
#include "studio/local/timeline_event_operations.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"
#include "server/local/store.h"

#include <gtest/gtest.h>

namespace qv {
namespace {


Uuid id(const char* text) { return Uuid::parse(QString::fromLatin1(text)); }
const char* kScene1 = "6f1c2a4e-8b3d-4c5e-9f70-112233445566";
const char* kScene2 = "0a2b4c6d-1e3f-4a5b-8c7d-9e0f1a2b3c4d";

// Each call mints a new timeline id, so a test that needs the timeline on the server has to store
// it under this event's timelineId.
TimelineEvent event() {
  TimelineEvent e{.timelineId = Uuid::mint(), .title = QStringLiteral("Siege"), .description = {},
                  .createdAt = Timestamp::fromMillis(0)};
  return e;
}

TimelineEventSceneLink link(const Uuid& eventId, const char* scene) {
  return TimelineEventSceneLink{.eventId = eventId, .sceneId = id(scene), .createdAt = Timestamp::fromMillis(0)};
}

TEST(TimelineEventOperations, SceneIdsStartWithTheEventsOwnSceneAndListEachOnce) {
  TimelineEvent e = event();
  EXPECT_TRUE(timelineEventSceneIds(e).empty());
  e.sceneId = id(kScene2);
  // The own scene is kScene2 and the links name 1, 2, 1. The link that repeats the own scene and
  // the second link to kScene1 both drop out, which leaves 2, 1.
  e.sceneLinks = std::vector{link(e.id, kScene1), link(e.id, kScene2), link(e.id, kScene1)};
  EXPECT_EQ(timelineEventSceneIds(e), (std::vector<Uuid>{id(kScene2), id(kScene1)}));
}

TEST(TimelineEventOperations, EntriesAreOnlyForEventWritesAndCarryTheirPayload) {
  FakeClock clock;
  const TimelineEvent e = event();
  const OperationEntry created =
      timelineEventEntry(clock, OpType::createTimelineEvent, e, {id(kScene1)}, {});
  const Json& payload = created.payloadJson();
  std::vector<std::string> keys;
  for (const auto& [k, v] : payload.items()) keys.push_back(k);
  // Order counts here: sorted keys would begin with eventJson, so this also needs Json to keep the
  // order of insertion.
  EXPECT_EQ(keys, (std::vector<std::string>{"tempId", "eventJson", "sceneIds", "worldNodeIds"}));
  EXPECT_EQ(payload["tempId"], e.id.toStdString());
  EXPECT_EQ(payload["sceneIds"].dump(), std::string("[\"") + kScene1 + "\"]");

  const OperationEntry updated = timelineEventEntry(clock, OpType::updateTimelineEvent, e, {}, {});
  EXPECT_FALSE(updated.payloadJson().contains("tempId"));
  try {
    // FAIL below is reached only when no exception is thrown.
    timelineEventEntry(clock, OpType::deleteTimelineEvent, e, {}, {});
    FAIL() << "expected an argument error";
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.message(), "Must be a timeline event write");
  }
}

TEST(TimelineEventOperations, ReplayedCreationSendsAFreshIdAndMissingListsAsEmpty) {
  qvtest::FakeServer server;
  Client client(server.apiUrl().toString());
  FakeClock clock;
  const TimelineEvent e = event();
  OperationEntry entry = timelineEventEntry(clock, OpType::createTimelineEvent, e, {id(kScene1)}, {});
  // A stored entry written before lists were recorded: the server still receives two lists.
  Json payload = entry.payloadJson();
  payload.erase("worldNodeIds");
  // The entry holds its payload as shared const Json, so the shortened copy replaces the whole
  // pointer instead of being edited in place.
  entry.payload = std::make_shared<const Json>(payload);
  // The local server behind the double holds the timeline and the scene, and takes the replay; it refuses
  // an event sent without both lists.
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
  const QString project = Uuid::mint().toString();
  backing.putRecordUnder(QStringLiteral("Timeline"), project, project,
                         Json{{"id", e.timelineId.toStdString()}, {"projectId", project.toStdString()},
                              {"name", "Siege lines"}, {"createdAt", "2026-01-01T00:00:00.000Z"}});
  backing.putRecordUnder(QStringLiteral("Scene"), project, Uuid::mint().toString(),
                         Json{{"id", kScene1}, {"title", "The walls"}});
  backing.route(QStringLiteral("timeline"), QStringLiteral("createTimelineEvent"), {});

  qvtest::await(replayTimelineEventOperation(&client, entry));

  ASSERT_EQ(server.calls().size(), 1);
  const Json sent = parseJson(server.calls().front().raw);
  // The event's own id went into the entry as tempId; the replay must not reuse it as the id it
  // sends.
  EXPECT_NE(sent["event"]["id"], e.id.toStdString());
  EXPECT_EQ(sent["sceneIds"].dump(), std::string("[\"") + kScene1 + "\"]");
  EXPECT_EQ(sent["worldNodeIds"].dump(), "[]");
  const auto events = backing.store().ofProject(QStringLiteral("TimelineEvent"), project);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id.toStdString(), sent["event"]["id"].get<std::string>()) << "stored under the fresh id";
  const Json links = events[0].json().value("sceneLinks", Json::array());
  ASSERT_EQ(links.size(), 1u) << "linked to the scene the entry named";
  EXPECT_EQ(links[0]["sceneId"], kScene1);
}

}  // namespace
}  // namespace qv
