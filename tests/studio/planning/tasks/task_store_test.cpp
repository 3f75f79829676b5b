// The author's task list and the task writes against the server double, online and offline.

#include "studio/local/cache_store.h"
#include "studio/providers/task_providers.h"
#include "tests/studio/planning/tasks/planning_fixture.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

QStringList titles(const std::vector<Task>& tasks) {
  QStringList out;
  for (const Task& t : tasks) out << t.title;
  return out;
}

// The cache key of the list belonging to the fixture's author; the tests use it to read the stored
// copy and to plant a broken one.
QString tasksKey() { return CK::tasks(kProfileId); }

// The ids run against the order of the list, 2 before 1, so a sort by id on the way to the screen
// or into the cache would show.
TEST(TaskStore, LoadsTheServersListInItsOrderAndServesTheStoredOneWhenTheServerFails) {
  PlanningFixture f;
  f.planning.setTasks({PlanningServer::json(sampleTask(2, "Outline", "todo")),
                      PlanningServer::json(sampleTask(1, "Research", "completed"))});
  EXPECT_EQ(titles(f.loadTasks()), (QStringList{"Outline", "Research"}));
  const auto stored = f.cached(tasksKey());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->size(), 2u);
  EXPECT_EQ((*stored)[0].value("title", std::string()), "Outline");

  // The server fails: the stored list, once, without a retry.
  f.planning.failures["getTasks"] = 5;
  // Without this the list already in memory could answer, and the failing server would not be
  // asked at all.
  f.c().invalidate(tasksProvider);
  EXPECT_EQ(titles(f.loadTasks()), (QStringList{"Outline", "Research"}));
  // One call for the first load and one for the failed one. Five failures are set up, so a retry
  // would fail as well and show here as a third call.
  EXPECT_EQ(f.server.callsOf("task", "getTasks").size(), 2);
}

TEST(TaskStore, WithoutServerOrStoredListTheListIsEmptyAndAnUnreadableStoredListIsAnError) {
  PlanningFixture f;
  f.planning.reachable = false;
  EXPECT_TRUE(f.loadTasks().empty());

  // The entry lacks a status and cannot be read as a task. The load has to throw, since an empty
  // list would look like an author without tasks.
  f.putCached(tasksKey(), QStringLiteral(R"([{"__className__":"Task","title":"no status"}])"));
  f.c().invalidate(tasksProvider);
  EXPECT_THROW(f.loadTasks(), std::exception);
  EXPECT_TRUE(f.tasks().hasError());
}

TEST(TaskStore, CreatingOnlineFiresTheEventAndReloadsTheList) {
  PlanningFixture f;
  f.loadTasks();
  const Task created = await(TaskActions::createTask(f.ref(), sampleTask(5, "Plan the finale", "todo")));
  ASSERT_EQ(f.planning.tasks().size(), 1u);
  EXPECT_EQ(created.id.toString().toStdString(), f.planning.tasks()[0].at("id").get<std::string>())
      << "the record the server stored";
  const auto fired = f.eventsOf<TaskCreatedEvent>();
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0]->text(), R"(Created task "Plan the finale")");
  EXPECT_EQ(titles(f.loadTasks()), QStringList{"Plan the finale"});
  EXPECT_TRUE(f.stored().empty());
}

// The list is not loaded beforehand, so the cache starts without an entry, and one found
// afterwards could only come from the failed create.
TEST(TaskStore, ACreateFailingOnlineReachesTheCallerAndLeavesCacheAndQueueAlone) {
  PlanningFixture f;
  f.planning.failures["createTask"] = 1;
  EXPECT_THROW(await(TaskActions::createTask(f.ref(), sampleTask(5, "Doomed", "todo"))), std::exception);
  EXPECT_FALSE(f.cached(tasksKey()).has_value());
  EXPECT_TRUE(f.stored().empty());
  EXPECT_TRUE(f.eventsOf<TaskCreatedEvent>().empty());
}

// Follows one task from the local copy through the queue entry to the server's record, checking at
// each stage which id it goes by.
TEST(TaskStore, ATaskCreatedOfflineIsListedLastUnderATemporaryIdUntilTheReplayBringsTheServersId) {
  PlanningFixture f;
  f.planning.setTasks({PlanningServer::json(sampleTask(1, "Research", "todo"))});
  f.loadTasks();
  f.offline();
  Task draft = sampleTask(5, "Written on the train", "todo");
  draft.teamId = kTeamId;
  const Task local = await(TaskActions::createTask(f.ref(), draft));
  // The draft's own id is not kept; the local copy gets a new one, and the queue entry below must
  // name that one as `tempId`.
  EXPECT_NE(local.id, draft.id);
  EXPECT_TRUE(f.eventsOf<TaskCreatedEvent>().empty());
  EXPECT_EQ(titles(f.loadTasks()), (QStringList{"Research", "Written on the train"}));

  const auto entries = f.queued(OpType::createTask);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].id.endsWith("_create_task"));
  const Json& payload = entries[0].payloadJson();
  EXPECT_EQ(payload.at("tempId").get<std::string>(), local.id.toString().toStdString());
  EXPECT_EQ(payload.at("profileId").get<std::string>(), kProfileId.toString().toStdString());
  // `taskJson` is JSON kept as text inside the payload, so it needs a second parse. It has no id,
  // because the id the task ends up with is the server's.
  const Json taskJson = parseJson(QByteArray::fromStdString(payload.at("taskJson").get<std::string>()));
  EXPECT_FALSE(taskJson.contains("id"));
  EXPECT_EQ(taskJson.value("__className__", std::string()), "Task");
  EXPECT_EQ(taskJson.value("teamId", std::string()), kTeamId.toString().toStdString());

  f.online();
  ASSERT_TRUE(f.settled());
  ASSERT_EQ(f.planning.tasks().size(), 2u);
  const std::string serverId = f.planning.tasks()[1].at("id").get<std::string>();
  const auto stored = f.cached(tasksKey());
  ASSERT_TRUE(stored.has_value());
  // Still two entries after the replay: the server's record takes the place of the local copy and
  // does not join it. The search through the whole dump then shows that the temporary id is left
  // nowhere in the cached list.
  ASSERT_EQ(stored->size(), 2u);
  EXPECT_EQ((*stored)[1].at("id").get<std::string>(), serverId);
  EXPECT_EQ(f.cached(tasksKey())->dump().find(local.id.toString().toStdString()), std::string::npos);
  EXPECT_TRUE(f.eventsOf<TaskCreatedEvent>().empty()) << "replays fire nothing";
}

TEST(TaskStore, AStatusChangeOnlineReplacesOnlyItsTaskAndAnnouncesTheStatusItHadBefore) {
  PlanningFixture f;
  f.planning.setTasks({PlanningServer::json(sampleTask(1, "Research", "todo")),
                      PlanningServer::json(sampleTask(2, "Outline", "in_progress"))});
  const std::vector<Task> list = f.loadTasks();
  // The change is started but not awaited, so that the state between the request and the server's
  // answer can be looked at.
  auto change = f.c().notifier(tasksProvider).updateTaskStatus(list[0], QStringLiteral("completed"));
  EXPECT_TRUE(f.tasks().isLoading()) << "the board waits for the server";
  await(std::move(change));
  ASSERT_TRUE(f.tasks().hasData());
  EXPECT_EQ((*f.tasks().value)[0].status, "completed");
  EXPECT_EQ((*f.tasks().value)[1].status, "in_progress");
  EXPECT_EQ(f.planning.tasks()[0].at("status").get<std::string>(), "completed");
  const auto updates = f.eventsOf<TaskUpdatedEvent>();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->text(), R"(Updated task "Research")");
  // The earlier status travels with the event because the updated task alone cannot tell a change
  // into "completed" from saving a completed task again.
  EXPECT_EQ(updates[0]->previousStatus, std::optional<QString>("todo"));
  EXPECT_TRUE(updates[0]->completesTask());
  EXPECT_TRUE(f.stored().empty());
}

TEST(TaskStore, AFailedStatusChangePutsTheCardBackKeepsTheListAndReachesTheCaller) {
  PlanningFixture f;
  f.planning.setTasks({PlanningServer::json(sampleTask(1, "Research", "todo")),
                      PlanningServer::json(sampleTask(2, "Outline", "todo"))});
  const std::vector<Task> list = f.loadTasks();
  f.planning.failures["updateTask"] = 1;
  // Two quick drops: the first fails, the second succeeds; each touches only its own card.
  auto failing = f.c().notifier(tasksProvider).updateTaskStatus(list[0], QStringLiteral("in_progress"));
  auto passing = f.c().notifier(tasksProvider).updateTaskStatus(list[1], QStringLiteral("completed"));
  EXPECT_THROW(await(std::move(failing)), std::exception);
  await(std::move(passing));
  ASSERT_TRUE(f.tasks().hasData());
  EXPECT_EQ((*f.tasks().value)[0].status, "todo");
  EXPECT_EQ((*f.tasks().value)[1].status, "completed");
}

TEST(TaskStore, OfflineStatusChangesShowAtOnceAndLeaveOneQueuedUpdateAndNoEvent) {
  PlanningFixture f;
  Task team = sampleTask(1, "Research", "todo");
  team.teamId = kTeamId;
  f.planning.setTasks({PlanningServer::json(team)});
  const std::vector<Task> list = f.loadTasks();
  const auto watching = f.c().listen(teamTasksProvider(kTeamId), [](const auto*, const auto&) {});
  ASSERT_TRUE(pumpUntil([&] { return !f.c().read(teamTasksProvider(kTeamId)).isLoading(); }));
  // The baseline is taken after the team list's first load; a later count above it would mean a
  // refresh.
  const int teamLoads = f.server.callsOf("task", "getTeamTasks").size();
  f.offline();
  await(f.c().notifier(tasksProvider).updateTaskStatus(list[0], QStringLiteral("in_progress")));
  EXPECT_EQ((*f.tasks().value)[0].status, "in_progress");
  // The second change starts from the task as the list now shows it, "in_progress", and not from
  // the outdated copy in `list`.
  Task moved = (*f.tasks().value)[0];
  await(f.c().notifier(tasksProvider).updateTaskStatus(moved, QStringLiteral("completed")));
  EXPECT_EQ((*f.tasks().value)[0].status, "completed");
  EXPECT_EQ((*f.cached(tasksKey()))[0].at("status").get<std::string>(), "completed");
  // Compacting folds the updates of the one task together. Of "in_progress" and then "completed"
  // only the last remains, so the replay need not send the step between.
  const auto compacted = OperationQueue::compact(f.queued(OpType::updateTask));
  ASSERT_EQ(compacted.size(), 1u);
  EXPECT_TRUE(compacted[0].id.endsWith("_update_task"));
  const Json taskJson =
      parseJson(QByteArray::fromStdString(compacted[0].payloadJson().at("taskJson").get<std::string>()));
  EXPECT_EQ(taskJson.at("status").get<std::string>(), "completed");
  EXPECT_TRUE(f.eventsOf<TaskUpdatedEvent>().empty());
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.server.callsOf("task", "getTeamTasks").size(), teamLoads) << "no team refresh offline";

  f.online();
  ASSERT_TRUE(f.settled());
  EXPECT_EQ(f.planning.tasks()[0].at("status").get<std::string>(), "completed");
  EXPECT_TRUE(f.eventsOf<TaskUpdatedEvent>().empty()) << "a replayed completion counts nothing";
}

// The list is loaded while the task still exists and the server is emptied afterwards, so the
// board holds a task the server no longer knows. The update is no error in that case, but without
// a record in the answer nothing is announced.
TEST(TaskStore, AnUpdateOfATaskGoneFromTheServerFiresNoEventAndTheBoardKeepsTheNewStatus) {
  PlanningFixture f;
  Task team = sampleTask(1, "Research", "todo");
  team.teamId = kTeamId;
  f.planning.setTasks({PlanningServer::json(team)});
  const std::vector<Task> list = f.loadTasks();
  const auto watching = f.c().listen(teamTasksProvider(kTeamId), [](const auto*, const auto&) {});
  ASSERT_TRUE(pumpUntil([&] { return !f.c().read(teamTasksProvider(kTeamId)).isLoading(); }));
  const int teamLoads = f.server.callsOf("task", "getTeamTasks").size();
  // Deleted elsewhere since the list loaded: the server answers the update with nothing.
  f.planning.setTasks({});
  await(f.c().notifier(tasksProvider).updateTaskStatus(list[0], QStringLiteral("completed")));
  EXPECT_EQ(f.server.callsOf("task", "updateTask").size(), 1);
  EXPECT_TRUE(f.planning.tasks().empty()) << "the update makes no task again";
  EXPECT_EQ((*f.tasks().value)[0].status, "completed");
  EXPECT_TRUE(f.eventsOf<TaskUpdatedEvent>().empty());
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("task", "getTeamTasks").size() > teamLoads; }))
      << "the team's list reloads online";
}

TEST(TaskUpdatedEvent, CountsACompletionOnlyOnAChangeIntoCompleted) {
  struct Case {
    const char* status;
    std::optional<QString> before;
    bool completes;
  };
  // An unknown earlier status counts as a completion, as nothing says the task was completed
  // before. From "completed" to "completed" does not count, and neither does leaving "completed"
  // for "in_progress".
  const Case cases[] = {{"completed", QStringLiteral("todo"), true},
                        {"completed", QStringLiteral("completed"), false},
                        {"completed", std::nullopt, true},
                        {"in_progress", QStringLiteral("completed"), false}};
  for (const Case& c : cases) {
    const TaskUpdatedEvent event(sampleTask(1, "Edit", c.status), c.before);
    EXPECT_EQ(event.completesTask(), c.completes) << c.status << " from " << c.before.value_or("?").toStdString();
  }
}

}  // namespace
