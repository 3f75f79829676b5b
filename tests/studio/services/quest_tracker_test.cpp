// Counted actions reach the local server one report each; the completions it answers with and those it
// holds pending reach the celebration bus in its order; every failure stays silent. The double in front
// of the server injects only faults: a 500 on a report or a fetch, and a fetch held back.

#include "studio/services/quest_tracker.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "studio/events/collaboration_events.h"
#include "studio/events/manuscript_events.h"
#include "studio/events/planning_events.h"
#include "studio/events/tool_events.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;
using test::pumpUntil;

// The status is taken as written, letter case included, which lets the mapping test tell
// "completed" from "Completed".
Task taskWithStatus(const char* status) {
  Task t{};
  t.title = QStringLiteral("Outline act two");
  t.status = QString::fromLatin1(status);
  return t;
}

std::vector<QString> namesIn(const Json& list) {
  std::vector<QString> out;
  for (const Json& c : list) out.push_back(jsonToQString(c.at("questName").get<std::string>()));
  return out;
}

// Members are built from top to bottom and destroyed in reverse, so the order matters: the client
// needs the server's address and the clock, the tracker needs both buses, and the subscription has
// to go before the list its callback fills.
struct TrackerWorld {
  FakeServer server;
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  AppEventBus events;
  QuestCelebrationBus celebrations;
  QuestTracker tracker{events, celebrations};
  std::vector<QString> published;
  AppEventSubscription subscription = celebrations.subscribe([this](const QuestCompletion& c) { published.push_back(c.questName); });

  TrackerWorld() {
    // The tracker gets a function to ask for the client, not the client itself, so a test can swap
    // the source after listen(). The client stays owned by this fixture.
    tracker.setClientSource([this] { return &client; });
    // Reports are passed on to the backing, so what they complete can be read again through
    // stored().
    backing.route(QStringLiteral("quest"), QStringLiteral("recordAction"), {});
  }
  // Counts what arrived at the double, including a report it answered with an injected 500.
  qsizetype reports() const { return server.callsOf("quest", "recordAction").size(); }
  // The names of the author's completions the server stored, oldest first.
  std::vector<QString> stored() {
    // Asks the backing directly, past the double, so this call does not count among the fetches
    // that the flush test adds up. No answer is read as an empty list.
    const std::optional<Json> pending = backing.call(QStringLiteral("quest"), QStringLiteral("getPendingCelebrations"), Json::object());
    return pending ? namesIn(*pending) : std::vector<QString>{};
  }
  // Goes past the tracker, so the completions wait on the server and nothing is published. The
  // assertion ends only this helper when it fails; the calling test runs on.
  void record(const char* goalType, int amount) {
    Json args = Json::object();
    args["goalType"] = goalType;
    args["amount"] = amount;
    ASSERT_TRUE(backing.call(QStringLiteral("quest"), QStringLiteral("recordAction"), args));
  }
  void post(AppEventPtr event) { events.post(event); }
};

// An empty goal means the event is not counted. A task update counts only if the new status is
// exactly "completed" and the previous one is absent or different; a task created as completed
// does not count.
TEST(QuestTracker, MapsEachCountedEventClassToItsGoal) {
  Plot plot{};
  Timeline timeline{};
  WorldNode node{};
  ResearchBoard board{};
  MindMap map{};
  const std::vector<std::pair<AppEventPtr, std::optional<QuestGoalType>>> cases = {
      {std::make_shared<SprintCompletedEvent>(25, 400), QuestGoalType::sprintsCompleted},
      {std::make_shared<AiDraftAcceptedEvent>(QStringLiteral("continue")), QuestGoalType::aiDraftsAccepted},
      {std::make_shared<SceneSnapshotCreatedEvent>(SceneRevision{}), QuestGoalType::snapshotsCreated},
      {std::make_shared<PlotCreatedEvent>(plot), QuestGoalType::plotsCreated},
      {std::make_shared<TimelineCreatedEvent>(timeline), QuestGoalType::timelinesCreated},
      {std::make_shared<DiscussionPostCreatedEvent>(QStringLiteral("Drafting tips")), QuestGoalType::discussionPosts},
      {std::make_shared<DocxExportedEvent>(QStringLiteral("Tidewater"), QStringLiteral("First")), QuestGoalType::exportsCompleted},
      {std::make_shared<PdfExportedEvent>(QStringLiteral("Tidewater"), QStringLiteral("First")), QuestGoalType::exportsCompleted},
      {std::make_shared<EpubExportedEvent>(QStringLiteral("Tidewater"), QStringLiteral("First")), QuestGoalType::exportsCompleted},
      {std::make_shared<SceneCommentCreatedEvent>(), QuestGoalType::commentsCreated},
      {std::make_shared<WorldNodeCreatedEvent>(node), QuestGoalType::worldNodesCreated},
      {std::make_shared<ResearchBoardCreatedEvent>(board), QuestGoalType::researchBoardsCreated},
      {std::make_shared<MindMapCreatedEvent>(map), QuestGoalType::mindMapsCreated},
      {std::make_shared<SceneCreatedEvent>(Scene{}), QuestGoalType::scenesCreated},
      {std::make_shared<DraftCreatedEvent>(Draft{}), QuestGoalType::draftsCreated},
      {std::make_shared<ChapterCreatedEvent>(Chapter{}), QuestGoalType::chaptersCreated},
      {std::make_shared<TaskUpdatedEvent>(taskWithStatus("completed"), QStringLiteral("in_progress")), QuestGoalType::tasksCompleted},
      {std::make_shared<TaskUpdatedEvent>(taskWithStatus("completed")), QuestGoalType::tasksCompleted},
      // A re-saved completed task does not complete it again.
      {std::make_shared<TaskUpdatedEvent>(taskWithStatus("completed"), QStringLiteral("completed")), std::nullopt},
      {std::make_shared<TaskUpdatedEvent>(taskWithStatus("Completed")), std::nullopt},
      {std::make_shared<TaskUpdatedEvent>(taskWithStatus("done")), std::nullopt},
      {std::make_shared<TaskCreatedEvent>(taskWithStatus("completed")), std::nullopt},
      {std::make_shared<SceneDeletedEvent>(QStringLiteral("Dawn")), std::nullopt},
      {std::make_shared<TimelineUpdatedEvent>(timeline), std::nullopt},
  };
  // The index goes into the message because several rows share one event class.
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(QuestTracker::_goalTypeFor(*cases[i].first), cases[i].second) << "case " << i << ": " << cases[i].first->text().toStdString();
}

TEST(QuestTracker, ReportsEachEventAloneAndPublishesWhatTheServerCompleted) {
  TrackerWorld w;
  w.tracker.listen();
  // The weekly export quest completes once: the second export is counted and completes nothing.
  w.post(std::make_shared<DocxExportedEvent>(QStringLiteral("Tidewater"), QStringLiteral("First")));
  w.post(std::make_shared<PdfExportedEvent>(QStringLiteral("Tidewater"), QStringLiteral("First")));
  w.post(std::make_shared<SceneDeletedEvent>(QStringLiteral("Dawn")));
  // Reports and completions arrive through the event loop, so both are waited for. Three events
  // were posted, but the deletion has no goal and sends nothing.
  ASSERT_TRUE(pumpUntil([&] { return w.reports() == 2 && w.published.size() == 1; }));
  for (const auto& call : w.server.callsOf("quest", "recordAction")) {
    const Json body = parseJson(call.raw);
    EXPECT_EQ(body["goalType"], "exportsCompleted");
    // Two exports make two reports of 1, not one report of 2.
    EXPECT_EQ(body["amount"], 1);
  }
  w.post(std::make_shared<SprintCompletedEvent>(25, 400));
  ASSERT_TRUE(pumpUntil([&] { return w.reports() == 3 && w.published.size() == 2; }));
  EXPECT_EQ(w.published, (std::vector<QString>{"Out Into the World", "Sprint Session"}));
  EXPECT_EQ(w.published, w.stored());
  // The number follows the completions and not the reports: three reports led to two completions.
  EXPECT_EQ(w.celebrations.lastEventNumber(), 2);
}

TEST(QuestTracker, FailuresAreSilentAndTheTrackerGoesOn) {
  TrackerWorld w;
  // No client yet: nothing is sent, nothing thrown.
  w.tracker.setClientSource([]() -> Client* { throw std::runtime_error("no session yet"); });
  w.tracker.listen();
  // The source throws while the event is handled, and that must not reach whoever posted it. The
  // event is dropped, not kept for later: four scenes are posted in this test and three are
  // reported.
  EXPECT_NO_THROW(w.post(std::make_shared<SceneCreatedEvent>(Scene{})));
  w.tracker.setClientSource([&] { return &w.client; });
  // A server error, then a subscriber that throws: both end their report quietly.
  w.server.expect("quest", "recordAction", Reply::json("{}", 500));
  w.post(std::make_shared<SceneCreatedEvent>(Scene{}));
  // A failed report publishes nothing, so the wait is on the report itself. It also makes sure
  // that the injected 500 is used up before the next scene is posted.
  ASSERT_TRUE(pumpUntil([&] { return w.reports() == 1; }));
  auto throwing = w.celebrations.subscribe([](const QuestCompletion&) { throw std::runtime_error("subscriber broke"); });
  w.post(std::make_shared<SceneCreatedEvent>(Scene{}));
  // The fixture's own subscriber still gets this completion although another one throws.
  ASSERT_TRUE(pumpUntil([&] { return w.published.size() == 1; }));
  throwing.cancel();
  w.post(std::make_shared<SceneCreatedEvent>(Scene{}));
  ASSERT_TRUE(pumpUntil([&] { return w.published.size() == 2; }));
  EXPECT_EQ(w.reports(), 3);
  // The failed report never reached the server: two scenes were counted, each completing the quest.
  EXPECT_EQ(w.published, (std::vector<QString>{"Scene Starter", "Scene Starter"}));
  EXPECT_EQ(w.stored(), w.published);
}

TEST(QuestTracker, FlushPendingIsSingleFlightAndClearsItsFlagOnFailure) {
  TrackerWorld w;
  w.record("exportsCompleted", 1);
  w.record("sprintsCompleted", 2);
  const std::vector<QString> pending = w.stored();
  // One export completes one quest, as in the test above, so the two sprints account for the other
  // two completions.
  ASSERT_EQ(pending.size(), 3u);
  const auto fetches = [&] { return w.server.callsOf("quest", "getPendingCelebrations").size(); };
  // The fetch is held back, as a slow network would hold it, so the later calls find it in flight.
  w.backing.route(QStringLiteral("quest"), QStringLiteral("getPendingCelebrations"), {}, {}, {}, [] { return 300; });
  auto first = w.tracker.flushPending();
  // The flag is up as soon as the call returns, before the event loop has turned. Were it set
  // later, a second call could slip in and publish the same completions twice.
  EXPECT_TRUE(w.tracker.busy());
  for (int i = 0; i < 3; ++i) test::await(w.tracker.flushPending());  // return at once
  test::await(std::move(first));
  // Four calls, one fetch: the three made meanwhile ended without sending anything.
  EXPECT_EQ(fetches(), 1);
  EXPECT_EQ(w.published, pending);
  EXPECT_FALSE(w.tracker.busy());

  w.server.expect("quest", "getPendingCelebrations", Reply::json("{}", 500));
  EXPECT_NO_THROW(test::await(w.tracker.flushPending()));
  // A flag left up here would make each later flush return at once, and the pending completions
  // would not be shown.
  EXPECT_FALSE(w.tracker.busy());
  // Emptied so that the comparison below sees only what the last flush published.
  w.published.clear();
  test::await(w.tracker.flushPending());
  // One fetch shared by the first four calls, one that failed and this one make three.
  EXPECT_EQ(fetches(), 3) << "a call after a failed fetch fetches again";
  EXPECT_EQ(w.published, pending) << "nothing was acknowledged, so the same completions wait";
}

}  // namespace
}  // namespace qv
