// Counted actions reach the server one report each; the completions of the replies and of the
// pending fetch reach the celebration bus in order; every failure stays silent.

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

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;
using test::pumpUntil;

Task taskWithStatus(const char* status) {
  Task t{};
  t.title = QStringLiteral("Outline act two");
  t.status = QString::fromLatin1(status);
  return t;
}

QuestCompletion completion(const char* name) {
  QuestCompletion c{};
  c.authorId = Uuid::mint();
  c.questName = QString::fromLatin1(name);
  c.pointsAwarded = 25;
  c.levelAfter = 2;
  return c;
}

QByteArray listOf(const std::vector<QuestCompletion>& completions) {
  QByteArray out = "[";
  for (const QuestCompletion& c : completions) out += (out.size() > 1 ? "," : "") + dumpJson(toJson(c));
  return out + "]";
}

struct TrackerWorld {
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  AppEventBus events;
  QuestCelebrationBus celebrations;
  QuestTracker tracker{events, celebrations};
  std::vector<QString> published;
  AppEventSubscription subscription = celebrations.subscribe([this](const QuestCompletion& c) { published.push_back(c.questName); });

  TrackerWorld() { tracker.setClientSource([this] { return &client; }); }
  qsizetype reports() const { return server.callsOf("quest", "recordAction").size(); }
  void post(AppEventPtr event) { events.post(event); }
};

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
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(QuestTracker::_goalTypeFor(*cases[i].first), cases[i].second) << "case " << i << ": " << cases[i].first->text().toStdString();
}

TEST(QuestTracker, ReportsEachEventAloneAndPublishesTheReplyInOrder) {
  TrackerWorld w;
  w.tracker.listen();
  w.server.expect("quest", "recordAction", Reply::json(listOf({completion("Export twice"), completion("Weekly exporter")})));
  w.post(std::make_shared<DocxExportedEvent>(QStringLiteral("Tidewater"), QStringLiteral("First")));
  w.post(std::make_shared<PdfExportedEvent>(QStringLiteral("Tidewater"), QStringLiteral("First")));
  w.post(std::make_shared<SceneDeletedEvent>(QStringLiteral("Dawn")));
  ASSERT_TRUE(pumpUntil([&] { return w.reports() == 2 && w.published.size() == 2; }));
  for (const auto& call : w.server.callsOf("quest", "recordAction")) {
    const Json body = parseJson(call.raw);
    EXPECT_EQ(body["goalType"], "exportsCompleted");
    EXPECT_EQ(body["amount"], 1);
  }
  EXPECT_EQ(w.published, (std::vector<QString>{"Export twice", "Weekly exporter"}));
  EXPECT_EQ(w.celebrations.lastEventNumber(), 2);
}

TEST(QuestTracker, FailuresAreSilentAndTheTrackerGoesOn) {
  TrackerWorld w;
  // No client yet: nothing is sent, nothing thrown.
  w.tracker.setClientSource([]() -> Client* { throw std::runtime_error("no session yet"); });
  w.tracker.listen();
  EXPECT_NO_THROW(w.post(std::make_shared<SceneCreatedEvent>(Scene{})));
  w.tracker.setClientSource([&] { return &w.client; });
  // A server error, then a subscriber that throws: both end their report quietly.
  w.server.expect("quest", "recordAction", Reply::json("{}", 500));
  w.post(std::make_shared<SceneCreatedEvent>(Scene{}));
  ASSERT_TRUE(pumpUntil([&] { return w.reports() == 1; }));
  auto throwing = w.celebrations.subscribe([](const QuestCompletion&) { throw std::runtime_error("subscriber broke"); });
  w.server.expect("quest", "recordAction", Reply::json(listOf({completion("First scene")})));
  w.post(std::make_shared<SceneCreatedEvent>(Scene{}));
  ASSERT_TRUE(pumpUntil([&] { return w.published.size() == 1; }));
  throwing.cancel();
  w.server.expect("quest", "recordAction", Reply::json(listOf({completion("Second scene")})));
  w.post(std::make_shared<SceneCreatedEvent>(Scene{}));
  ASSERT_TRUE(pumpUntil([&] { return w.published.size() == 2; }));
  EXPECT_EQ(w.reports(), 3);
}

TEST(QuestTracker, FlushPendingIsSingleFlightAndClearsItsFlagOnFailure) {
  TrackerWorld w;
  const auto fetches = [&] { return w.server.callsOf("quest", "getPendingCelebrations").size(); };
  Reply slow = Reply::json(listOf({completion("Held back"), completion("Also held")}));
  slow.delayMs = 300;
  w.server.expect("quest", "getPendingCelebrations", slow);
  auto first = w.tracker.flushPending();
  EXPECT_TRUE(w.tracker.busy());
  for (int i = 0; i < 3; ++i) test::await(w.tracker.flushPending());  // return at once
  test::await(std::move(first));
  EXPECT_EQ(fetches(), 1);
  EXPECT_EQ(w.published, (std::vector<QString>{"Held back", "Also held"}));
  EXPECT_FALSE(w.tracker.busy());

  w.server.expect("quest", "getPendingCelebrations", Reply::json("{}", 500));
  EXPECT_NO_THROW(test::await(w.tracker.flushPending()));
  EXPECT_FALSE(w.tracker.busy());
  w.server.expect("quest", "getPendingCelebrations", Reply::json("[]"));
  test::await(w.tracker.flushPending());
  EXPECT_EQ(fetches(), 3) << "a call after a failed fetch fetches again";
}

}  // namespace
}  // namespace qv
