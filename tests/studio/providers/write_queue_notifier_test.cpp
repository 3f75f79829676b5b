/*
 * Drives the write queue through a whole life: writes made offline are stored, sent when the
 * connection returns, and then either removed, kept for later or set aside. Most tests load the
 * project first, go offline, queue writes, go online and wait for f.settled() before looking at
 * the stored queue, the queue's state and what the fake server received. The order matters: the
 * load fills the cached tree that offline writes change, and server routes must be set before the
 * flush that uses them. Conflicts, temporary ids, a change of author and an unreachable server are
 * each checked on that same path.
 */
#include "studio/providers/write_queue_notifier.h"

#include "studio/providers/project_actions.h"
#include "server/local/store.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <gtest/gtest.h>

#include <QDir>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using qvtest::ProjectTreeServer;

// Follows the path from the root and returns the "id" of the node it ends at. A step is read as an
// index when the node is an array and as a key otherwise, so {"books", "0"} gives the id of the
// first book. The path must exist in the tree.
QString idAt(const Json& tree, const std::vector<std::string>& path) {
  const Json* node = &tree;
  for (const std::string& step : path) {
    if (node->is_array()) {
      node = &(*node)[std::stoul(step)];
    } else {
      node = &(*node)[step];
    }
  }
  return jsonToQString((*node)["id"].get<std::string>());
}

// The chapters of the sample draft in the cached tree.
Json cachedChapters(const Json& tree) { return tree["books"][0]["drafts"][0]["chapters"]; }

// A plain text search through the files directly in the directory, so it finds an id wherever it
// was written, even inside a JSON text held in another record. A file that can't be opened is
// skipped.
bool anyCacheFileHolds(const QString& dir, const QStringList& texts) {
  for (const QString& name : QDir(dir).entryList(QDir::Files)) {
    QFile file(dir + "/" + name);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString body = QString::fromUtf8(file.readAll());
    for (const QString& text : texts)
      if (body.contains(text)) return true;
  }
  return false;
}

OperationEntry entry(const FakeClock& clock, OpType type, Json payload) {
  return OperationEntry::make(clock, type, std::move(payload));
}

TEST(WriteQueue, OfflineWorkReachesTheServerAndTheCacheAgreesWithIt) {
  ManuscriptFixture f;
  f.loadProject();
  f.goOffline();

  await(ProjectActions::createChapter(f.ref(), NewChapterRequest{kDraftId, "Storm"}));
  // The temporary id is read back from the cached tree, where the offline chapter sits at index 1,
  // after the sample draft's own chapter. The next scene is queued under this id, so the replay
  // has to map it.
  const QString chapterTemp = idAt(cachedChapters(f.cachedTree()), {"1"});
  NewSceneRequest sceneRequest{Uuid::parse(chapterTemp), "Harbour"};
  const auto scene = await(ProjectActions::createScene(f.ref(), sceneRequest));
  ASSERT_TRUE(scene);
  const QString sceneTemp = scene->id.toString();
  await(ProjectActions::saveSceneContent(f.ref(), scene->id, "[{\"insert\":\"Waves\\n\"}]", 1, 1, 6));
  await(ProjectActions::renameScene(f.ref(), scene->id, "The harbour"));
  await(ProjectActions::renameChapter(f.ref(), kChapterId, "Beginnings, again"));
  // One entry for each of the five calls above: queuing does not merge the content save with the
  // rename of the same scene.
  ASSERT_EQ(f.stored().size(), 5u);
  EXPECT_EQ(f.queueState().count(), 5);

  EXPECT_TRUE(f.tree.contents().empty()) << "queuing never sends";

  f.goOnline();
  ASSERT_TRUE(f.settled());
  EXPECT_FALSE(f.queueState().lastError.has_value()) << f.queueState().lastError->toStdString();
  EXPECT_TRUE(f.stored().empty());

  const Json server = f.tree.project();
  // The replayed chapter got the server's first empty scene besides the queued one.
  ASSERT_EQ(cachedChapters(server)[1]["scenes"].size(), 2u);
  const QStringList serverOutline = ProjectTreeServer::outline(server, f.tree.contents());
  ASSERT_EQ(serverOutline.size(), 2);
  // The row must end with the queued scene, under its server id, with the new title and the saved
  // text. That shows the save and the rename both followed the scene from its temporary id to the
  // real one.
  EXPECT_TRUE(serverOutline[1].endsWith(idAt(server, {"books", "0", "drafts", "0", "chapters", "1", "scenes", "1"}) +
                                        " The harbour: [{\"insert\":\"Waves\\n\"}]]"))
      << serverOutline[1].toStdString();
  // The flush reloads the tree, so the cache comes to hold the server's, that scene included.
  auto cachedOutline = [&] {
    const Json cached = f.cachedTree();
    return ProjectTreeServer::outline(cached, f.cachedContents(cached)).join("\n").toStdString();
  };
  EXPECT_TRUE(qvtest::pumpUntil([&] { return cachedOutline() == serverOutline.join("\n").toStdString(); }))
      << cachedOutline();
  // Looks for the temporary ids in the cache files themselves, since one left outside the tree
  // would not show in the outlines compared above.
  EXPECT_FALSE(anyCacheFileHolds(f.dir.path(), {chapterTemp, sceneTemp}));

  // The tree loaded from the server again is the same.
  f.c().invalidate(initialLoadProvider);
  f.loadProject();
  EXPECT_EQ(cachedOutline(), serverOutline.join("\n").toStdString());
}

TEST(WriteQueue, TemporaryIdsAreReplacedInsideRecordTextsToo) {
  FakeClock clock;
  Json payload = Json::object();
  payload["id"] = "node-temp";
  payload["projectId"] = "p";
  // The record is a JSON text inside the payload, so its ids are not reachable as fields of the
  // payload. The name holds the id as part of a longer string to show that the replacement works
  // on the text, not just on whole values.
  payload["nodeJson"] = R"({"id":"node-temp","parentId":"parent-temp","name":"node-temp's cousin"})";
  const OperationEntry original = entry(clock, OpType::updateWorldNode, payload);
  const OperationEntry out =
      _substituteIds(original, {{"node-temp", "node-real"}, {"parent-temp", "parent-real"}});
  // The entry keeps its id and creation time, so after the mapping it is still the same entry in
  // the queue.
  EXPECT_EQ(out.id, original.id);
  EXPECT_EQ(out.createdAt, original.createdAt);
  EXPECT_EQ(out.payloadJson()["id"], "node-real");
  EXPECT_EQ(out.payloadJson()["nodeJson"],
            R"({"id":"node-real","parentId":"parent-real","name":"node-real's cousin"})");
  // With nothing to map, the payload text must come back exactly as it was.
  EXPECT_EQ(_substituteIds(original, {}).payload, original.payload);
}

TEST(WriteQueue, RepeatedSavesOfOneSceneGoOutOnceAndLeaveNothingStored) {
  ManuscriptFixture f;
  f.loadProject();
  f.goOffline();
  await(ProjectActions::saveSceneContent(f.ref(), kSceneId, "one", 1, 1, 3));
  await(ProjectActions::saveSceneContent(f.ref(), kSceneId, "one two", 2, 1, 7));
  ASSERT_EQ(f.stored().size(), 2u);
  f.goOnline();
  ASSERT_TRUE(f.settled());
  // Both saves are stored while offline; they are merged only when the queue is sent. The later
  // text wins, and the earlier entry is removed without a call of its own.
  EXPECT_EQ(f.server.callsOf("projects", "saveSceneContent").size(), 1);
  EXPECT_EQ(f.tree.contents().at(kSceneId.toString()), "one two");
  EXPECT_TRUE(f.stored().empty());
}

TEST(WriteQueue, AStopMidwayKeepsTheRestWithServerIdsAndARestartFinishesIt) {
  ManuscriptFixture f;
  f.loadProject();
  f.goOffline();
  await(ProjectActions::createChapter(f.ref(), NewChapterRequest{kDraftId, "Storm"}));
  const QString chapterTemp = idAt(cachedChapters(f.cachedTree()), {"1"});
  const auto scene = await(ProjectActions::createScene(f.ref(), NewSceneRequest{Uuid::parse(chapterTemp), "Harbour"}));
  await(ProjectActions::renameScene(f.ref(), scene->id, "The harbour"));

  // The chapter goes through and the scene's creation fails, so the flush stops with that entry
  // and the rename behind it still stored.
  f.tree.failMethod("createScene");
  f.goOnline();
  ASSERT_TRUE(f.settled());
  ASSERT_TRUE(f.queueState().lastError.has_value());
  const auto left = f.stored();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(f.queueState().count(), 2);
  const QString chapterReal = idAt(cachedChapters(f.tree.project()), {"1"});
  // The chapter's temporary id has already been replaced in the waiting entry. A restart could not
  // do this later, because the entry that linked the two ids is gone from the queue.
  EXPECT_EQ(left[0].payloadJson()["chapterId"], chapterReal.toStdString()) << "mapped at once";
  EXPECT_EQ(idAt(cachedChapters(f.cachedTree()), {"1"}), chapterReal);

  f.restart();
  // Asking for the queue after the restart is enough to load the stored entries and send them; no
  // flush is called here.
  f.queue();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.stored().empty() && !f.queueState().syncing; }));
  const Json server = f.tree.project();
  // The next load brings the server's first scene of the chapter too.
  f.loadProject();
  EXPECT_EQ(ProjectTreeServer::outline(f.cachedTree(), {}).join("\n").toStdString(), ProjectTreeServer::outline(server, {}).join("\n").toStdString());
  // After the server's own first scene of the chapter.
  EXPECT_EQ(server["books"][0]["drafts"][0]["chapters"][1]["scenes"][1]["title"], "The harbour");
}

TEST(WriteQueue, AnErrorAtTheThirdOfFiveKeepsThreeToFive) {
  ManuscriptFixture f;
  f.loadProject();
  f.goOffline();
  const QStringList names{"a", "b", "c", "d", "e"};
  for (const QString& name : names) await(ProjectActions::renameChapter(f.ref(), kChapterId, name));
  // Kept to compare ids after the flush: five renames of one chapter differ only in name, and the
  // ids show which entries are left.
  const auto before = f.stored();
  // The third rename fails: the server takes two first.
  int seen = 0;
  qvtest::LocalBacking::of(f.server).route(QStringLiteral("projects"), QStringLiteral("renameChapter"),
                                           [&](const FakeServer::Call&) -> std::optional<FakeServer::Reply> {
                                             // The counter picks the third call whatever its
                                             // content; an empty reply lets the backing answer. So
                                             // "a" and "b" are applied, "c" gets the 500, and "c",
                                             // "d" and "e" stay, which are before[2] to before[4].
                                             if (++seen == 3) return FakeServer::Reply::statusOnly(500, "{\"message\":\"busy\"}");
                                             return std::nullopt;
                                           });
  f.goOnline();
  ASSERT_TRUE(f.settled());
  EXPECT_EQ(cachedChapters(f.tree.project())[0]["title"], "b");
  const auto left = f.stored();
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].id, before[2].id);
  EXPECT_EQ(left[2].id, before[4].id);
  EXPECT_EQ(f.queueState().count(), 3);
  EXPECT_FALSE(f.queueState().syncing);
  ASSERT_TRUE(f.queueState().lastError.has_value());
}

TEST(WriteQueue, ARefusalForGoodAtTheThirdOfFiveIsSetAsideAndTheRestGoesOut) {
  // Both statuses must act alike, unlike the 500 in the test above, which stops the queue. Each
  // gets a fixture of its own, since the flush uses up the queued entries.
  for (const int status : {403, 413}) {
    SCOPED_TRACE(status);
    ManuscriptFixture f;
    f.loadProject();
    f.goOffline();
    const QStringList names{"a", "b", "c", "d", "e"};
    for (const QString& name : names) await(ProjectActions::renameChapter(f.ref(), kChapterId, name));
    const auto before = f.stored();
    ASSERT_EQ(before.size(), 5u);
    int seen = 0;
    QStringList arrived;
    qvtest::LocalBacking::of(f.server).route(QStringLiteral("projects"), QStringLiteral("renameChapter"),
                                             [&](const FakeServer::Call& call) -> std::optional<FakeServer::Reply> {
                                               if (++seen == 3) return FakeServer::Reply::statusOnly(status);
                                               // The quotes around the name make it match a whole
                                               // JSON string; a bare "a" would be found in almost
                                               // any request. The refused call has returned by now,
                                               // so "c" is never logged.
                                               for (const QString& name : names)
                                                 if (call.raw.contains(("\"" + name + "\"").toUtf8())) arrived << name;
                                               return std::nullopt;
                                             });
    f.goOnline();
    ASSERT_TRUE(f.settled());
    EXPECT_EQ(arrived, QStringList({"a", "b", "d", "e"}));
    EXPECT_EQ(cachedChapters(f.tree.project())[0]["title"], "e");
    EXPECT_TRUE(f.stored().empty());
    // A refused write is not an error of the queue: it leaves the pending entries, lastError stays
    // empty, and the entry is listed under refused with its text.
    EXPECT_FALSE(f.queueState().lastError.has_value());
    ASSERT_EQ(f.queueState().refused.size(), 1u);
    EXPECT_EQ(f.queueState().refused[0].entry.id, before[2].id);
    EXPECT_EQ(f.queueState().refused[0].text(), "c");
    // The refused list has a cache key of its own, so the write is still on record although the
    // stored queue is empty.
    EXPECT_TRUE(await(f.cache.get(WriteQueueNotifier::refusedKey())).has_value());
  }
}

TEST(WriteQueue, AFlushOfAnEmptyQueueRemovesTheEntryAndClearsTheError) {
  ManuscriptFixture f;
  // The empty list is stored before the queue is first asked for, so that the cache key exists and
  // its removal can be seen.
  await(f.cache.put(CK::opQueue(), "[]"));
  f.queue();
  await(f.queue().flush());
  EXPECT_FALSE(await(f.cache.get(CK::opQueue())).has_value());
  EXPECT_FALSE(f.queueState().syncing);
  EXPECT_FALSE(f.queueState().lastError.has_value());
}

TEST(WriteQueue, ASceneChangedElsewhereStopsTheFlushUntilTheAuthorChooses) {
  for (const bool keepMine : {true, false}) {
    SCOPED_TRACE(keepMine ? "keep mine" : "use the server's");
    ManuscriptFixture f;
    // The first edit gives the scene a stamp on the server before the project is loaded.
    f.tree.editElsewhere(kSceneId.toString(), "first");
    f.loadProject();
    // The stamp must have arrived before going offline, because the queued save takes it as its
    // baseline.
    await(f.c().future(sceneLastUpdatedProvider(kSceneId)));
    f.goOffline();
    await(ProjectActions::saveSceneContent(f.ref(), kSceneId, "mine", 1, 1, 4));
    await(ProjectActions::renameScene(f.ref(), kSceneId, "Renamed"));
    const auto queued = f.stored();
    ASSERT_EQ(queued[0].payloadJson()["baseline"], f.tree.stampOf(kSceneId.toString()).toStdString());
    // A second edit moves the server's stamp past the baseline in the queue, which is what the
    // flush must notice.
    f.tree.editElsewhere(kSceneId.toString(), "theirs");

    f.goOnline();
    ASSERT_TRUE(f.settled());
    ASSERT_TRUE(f.queueState().pendingConflict.has_value());
    // The conflict names the queued entry as well as the scene, so that the choice can be applied
    // to that very save.
    EXPECT_EQ(*f.queueState().pendingConflict, (ConflictEntry{queued[0].id, kSceneId}));
    EXPECT_FALSE(f.queueState().syncing);
    // The rename waits too, although it is not in conflict itself: sending it first would break
    // the order of the writes.
    EXPECT_EQ(f.stored().size(), 2u);
    await(f.queue().flush());
    EXPECT_EQ(f.server.callsOf("projects", "saveSceneContent").size(), 0) << "no flush while in conflict";

    await(f.queue().resolveConflict(keepMine));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return f.stored().empty() && !f.queueState().syncing; }));
    EXPECT_FALSE(f.queueState().pendingConflict.has_value());
    EXPECT_EQ(f.tree.contents().at(kSceneId.toString()), keepMine ? "mine" : "theirs");
    // The save went out before the rename that followed it.
    const auto calls = f.server.calls();
    QStringList order;
    for (const auto& call : calls)
      if (call.method == "saveSceneContent" || call.method == "renameScene") order << call.method;
    // Choosing the server's text drops the save without a call, but the rename behind it still
    // goes out.
    EXPECT_EQ(order, keepMine ? QStringList({"saveSceneContent", "renameScene"}) : QStringList({"renameScene"}));
  }
}

TEST(WriteQueue, KeepingMineKeepsThePlaceOrGivesWayToANewerSave) {
  ManuscriptFixture f;
  f.loadProject();
  f.goOffline();
  Json payload = Json::object();
  payload["sceneId"] = kSceneId.toString().toStdString();
  payload["content"] = "older";
  payload["wordCount"] = 1;
  payload["wordCountDiff"] = 0;
  payload["characterCount"] = 5;
  // A baseline far older than the edit below, so the flush is bound to find a conflict.
  payload["baseline"] = "2000-01-01 00:00:00.000";
  f.tree.editElsewhere(kSceneId.toString(), "theirs");
  await(f.queue().enqueue(entry(f.clock, OpType::saveSceneContent, payload)));
  // The deletion is there to mark a place in the queue: its position shows whether the save was
  // kept in front or gave way.
  await(f.queue().enqueue(entry(f.clock, OpType::deleteScene, Json{{"id", kSceneId.toString().toStdString()}})));
  f.tree.setReachable(true);  // a Retry with the connection back
  await(f.queue().flush());
  ASSERT_TRUE(f.queueState().pendingConflict.has_value());

  // A newer save arrives while the conflict waits; keeping mine sends only the newer text.
  Json newer = payload;
  // A copy of the first payload with its old baseline; if that stayed in the entry, the newer save
  // would run into the same conflict again.
  newer["content"] = "newer";
  await(f.queue().enqueue(entry(f.clock, OpType::saveSceneContent, newer)));
  f.tree.setReachable(false);  // keeps the resolve's own flush from sending
  await(f.queue().resolveConflict(true));
  ASSERT_TRUE(f.settled());
  const auto left = f.stored();
  // The queue was older save, deletion, newer save. The older one gives way, which leaves the
  // deletion first and the newer save behind it.
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].type, OpType::deleteScene);
  EXPECT_EQ(left[1].payloadJson()["content"], "newer");
  EXPECT_FALSE(left[1].payloadJson().contains("baseline"));

  // Without a newer save the entry stays where it was, renamed and without its baseline.
  ManuscriptFixture g;
  g.loadProject();
  g.goOffline();
  g.tree.editElsewhere(kSceneId.toString(), "theirs");
  await(g.queue().enqueue(entry(g.clock, OpType::saveSceneContent, payload)));
  await(g.queue().enqueue(entry(g.clock, OpType::renameScene,
                                Json{{"id", kSceneId.toString().toStdString()}, {"name", "Later"}})));
  g.tree.setReachable(true);
  await(g.queue().flush());
  ASSERT_TRUE(g.queueState().pendingConflict.has_value());
  g.tree.setReachable(false);
  await(g.queue().resolveConflict(true));
  ASSERT_TRUE(g.settled());
  const auto kept = g.stored();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].type, OpType::saveSceneContent);
  // The kept save goes on under a changed id with the suffix "_resolved", and in front of the
  // rename as before.
  EXPECT_TRUE(kept[0].id.endsWith("_resolved"));
  EXPECT_FALSE(kept[0].payloadJson().contains("baseline"));
  EXPECT_EQ(kept[1].type, OpType::renameScene);
}

TEST(WriteQueue, BaselinesCompareAsTimes) {
  struct Case {
    const char* baseline;
    const char* server;
    bool same;
  };
  // A stamp without a zone is read as UTC, so "10:00:00.000" equals "10:00:00Z", and 12:00 at
  // +02:00 is the same moment. One millisecond apart is a difference. Text that is not a time
  // still equals itself, but no real time.
  const Case cases[] = {
      {"2026-03-01 10:00:00.000", "2026-03-01 10:00:00.000", true},
      {"2026-03-01 10:00:00.000", "2026-03-01T10:00:00Z", true},
      {"2026-03-01T10:00:00.000Z", "2026-03-01 10:00:00.0", true},
      {"2026-03-01T12:00:00+02:00", "2026-03-01T10:00:00Z", true},
      {"2026-03-01 10:00:00.000", "2026-03-01 10:00:00.001", false},
      {"yesterday", "2026-03-01 10:00:00.000", false},
      {"yesterday", "yesterday", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.baseline) + " / " + c.server);
    EXPECT_EQ(sameSceneStamp(c.baseline, c.server), c.same);
  }
}

TEST(WriteQueue, WordGoalsRefreshOnceAfterASaveThatChangedTheCount) {
  // A negative difference is used on purpose: removed words change the count as much as added
  // ones.
  for (const int diff : {0, -3}) {
    SCOPED_TRACE(diff);
    ManuscriptFixture f;
    f.loadProject();
    int loads = 0;
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
    // The first callback puts the backing's own author id into the request before it is answered,
    // and the second counts the answers.
    backing.route(
        QStringLiteral("projects"), QStringLiteral("getWordGoalHistory"), {},
        [&backing](Json& args) { args["authorId"] = backing.authorId().toStdString(); }, [&](int) { ++loads; });
    await(f.c().future(authorWordGoalHistoryProvider));
    // The listener ignores the values; it is there to keep the provider listened to while the
    // flush runs.
    auto sub = f.c().listen(authorWordGoalHistoryProvider, [](const auto*, const auto&) {});
    f.goOffline();
    await(ProjectActions::saveSceneContent(f.ref(), kSceneId, "x", 1, diff, 1));
    await(ProjectActions::saveSceneContent(f.ref(), kSceneId, "xy", 1, diff, 2));
    f.goOnline();
    ASSERT_TRUE(f.settled());
    qvtest::flushEvents();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !f.c().read(authorWordGoalHistoryProvider).isLoading(); }));
    // The first load counts as one. With a difference of 0 nothing more is loaded; with -3 there
    // is one more, not one for each of the two saves.
    EXPECT_EQ(loads, diff == 0 ? 1 : 2);
    EXPECT_EQ(f.tree.contents()[kSceneId.toString()], "xy");
  }
}

TEST(WriteQueue, ABookQueuedForAnotherProjectIsCreatedInThatProject) {
  ManuscriptFixture f;
  f.loadProject();
  Project other = sampleProject();
  other.id = fixedId("99999999-0000-4000-8000-000000000099");
  other.name = "Other";
  other.books.reset();
  Json list = Json::array();
  list.push_back(toJson(other));
  // The payload below names the project by id alone, while the request that goes out carries a
  // project object. The cached list is where the other project can be found, as the loaded tree
  // belongs to the current one.
  await(f.cache.put(CK::projectList(kProfileId), QString::fromUtf8(dumpJson(list))));
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  backing.ensureProject(other.id.toString());
  f.goOffline();
  Json payload = Json::object();
  payload["tempId"] = Uuid::mint().toString().toStdString();
  payload["projectId"] = other.id.toString().toStdString();
  payload["title"] = "Sequel";
  payload["subtitle"] = nullptr;
  payload["genre"] = nullptr;
  await(f.queue().enqueue(entry(f.clock, OpType::createBook, payload)));
  f.goOnline();
  ASSERT_TRUE(f.settled());
  ASSERT_FALSE(f.queueState().lastError.has_value()) << f.queueState().lastError->toStdString();
  const auto calls = f.server.callsOf("projects", "createBook");
  ASSERT_EQ(calls.size(), 1);
  const Json sent = parseJson(calls[0].raw);
  // A replay that took the loaded project instead of the one in the payload would send the wrong
  // id here.
  EXPECT_EQ(sent["req"]["project"]["id"], other.id.toString().toStdString());
  EXPECT_EQ(sent["req"]["title"], "Sequel");
  // The server holds the book in that project and none more in the current one.
  const auto books = backing.store().children(QStringLiteral("Book"), other.id.toString());
  ASSERT_EQ(books.size(), 1u);
  EXPECT_EQ(books[0].json().value("title", std::string()), "Sequel");
  EXPECT_EQ(backing.store().children(QStringLiteral("Book"), kProjectId.toString()).size(), 1u);
}

TEST(WriteQueue, ATimelineReplaysWithItsLanesAndTheirIdsAreMapped) {
  ManuscriptFixture f;
  // Three separate temporary ids, because the records refer to each other: the lane to the
  // timeline, and the event to both. Each reference has to be mapped, not just each record's own
  // id.
  const Uuid timelineTemp = Uuid::mint(), laneTemp = Uuid::mint(), eventTemp = Uuid::mint();
  Timeline timeline{};
  timeline.id = timelineTemp;
  timeline.projectId = kProjectId;
  timeline.name = "Ages";
  timeline.delineationsCount = 4;
  timeline.createdAt = f.clock.now();
  TimelineLane lane{};
  lane.id = laneTemp;
  lane.timelineId = timelineTemp;
  TimelineEvent event{};
  event.id = eventTemp;
  event.timelineId = timelineTemp;
  event.laneId = laneTemp;
  event.title = "Flood";
  event.description = "";
  event.sceneId = kSceneId;
  event.createdAt = f.clock.now();
  lane.name = "North";
  lane.color = "#ff0000";
  lane.sortOrder = 0;
  lane.createdAt = f.clock.now();
  Timeline withChildren = timeline;
  withChildren.lanes = std::vector<TimelineLane>{lane};
  withChildren.events = std::vector<TimelineEvent>{event};

  // The local server takes the replay.
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  for (const char* method : {"createTimeline", "createTimelineLane", "createTimelineEvent", "updateTimelineLane"})
    backing.route(QStringLiteral("timeline"), QString::fromLatin1(method), {});

  f.goOffline();
  f.queue();
  Json create = Json::object();
  create["tempId"] = timelineTemp.toString().toStdString();
  create["projectId"] = kProjectId.toString().toStdString();
  create["timelineJson"] = dumpJson(toJson(withChildren)).toStdString();
  // A single entry holds the timeline with its children. The replay splits it into separate calls
  // for the timeline, the lane and the event.
  await(f.queue().enqueue(entry(f.clock, OpType::createTimeline, create)));
  Json update = Json::object();
  update["laneJson"] = dumpJson(toJson(lane)).toStdString();
  // Queued after the creation and still holding the lane's temporary id inside its JSON text, so
  // it can only reach the right lane if the id answered for the lane is carried on to later
  // entries.
  await(f.queue().enqueue(entry(f.clock, OpType::updateTimelineLane, update)));
  f.goOnline();
  ASSERT_TRUE(f.settled());
  ASSERT_FALSE(f.queueState().lastError.has_value()) << f.queueState().lastError->toStdString();

  // The server holds the timeline with its lane and its event on that lane, each under the id it answered.
  Json args = Json::object();
  args["projectId"] = kProjectId.toString().toStdString();
  const auto held = backing.call(QStringLiteral("timeline"), QStringLiteral("getTimelinesForProject"), args);
  ASSERT_TRUE(held && held->size() == 1u);
  const Timeline stored = fromJson<Timeline>(held->at(0));
  EXPECT_EQ(stored.name, "Ages");
  ASSERT_TRUE(stored.lanes && stored.lanes->size() == 1u);
  ASSERT_TRUE(stored.events && stored.events->size() == 1u);
  const TimelineLane& heldLane = stored.lanes->front();
  const TimelineEvent& heldEvent = stored.events->front();
  EXPECT_EQ(heldLane.name, "North");
  EXPECT_EQ(heldEvent.title, "Flood");
  // The link is checked against the ids the server holds, since none of the temporary ids are
  // expected to survive.
  EXPECT_EQ(heldEvent.laneId, heldLane.id);
  EXPECT_EQ(heldEvent.timelineId, stored.id);

  const Json laneSent = parseJson(f.server.callsOf("timeline", "createTimelineLane")[0].raw);
  // The requests are checked as well as the result: the lane must already be sent with the
  // timeline's server id, so the timeline's answer has to come first.
  EXPECT_EQ(laneSent["lane"]["timelineId"], stored.id.toString().toStdString());
  const Json eventSent = parseJson(f.server.callsOf("timeline", "createTimelineEvent")[0].raw);
  EXPECT_EQ(eventSent["event"]["timelineId"], stored.id.toString().toStdString());
  EXPECT_EQ(eventSent["event"]["laneId"], heldLane.id.toString().toStdString());
  EXPECT_NE(eventSent["event"]["id"], eventTemp.toString().toStdString());
  const Json updateSent = parseJson(f.server.callsOf("timeline", "updateTimelineLane")[0].raw);
  EXPECT_EQ(updateSent["lane"]["id"], heldLane.id.toString().toStdString());
}

TEST(WriteQueue, AScreenplaySaveCarriesItsTokenAndStopsWhenTheServerRefusesIt) {
  ManuscriptFixture f;
  const Uuid documentId = Uuid::mint();
  // The reply is a 400 with a named error, the server's way to say that the token no longer
  // matches.
  f.server.expect("screenplay", "saveBlocks",
                  FakeServer::Reply::envelope(400, "ScreenplayRevisionConflict", R"({"message":"stale"})"));
  f.goOffline();
  f.queue();
  Json payload = Json::object();
  payload["documentId"] = documentId.toString().toStdString();
  payload["blocksJson"] = "[]";
  payload["now"] = "2026-03-01T10:00:00.000Z";
  payload["expectedRevisionToken"] = "sha256:abc";
  await(f.queue().enqueue(entry(f.clock, OpType::saveScreenplayBlocks, payload)));
  f.goOnline();
  ASSERT_TRUE(f.settled());
  const auto calls = f.server.callsOf("screenplay", "saveBlocks");
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls[0].raw.contains(R"("expectedRevisionToken":"sha256:abc")")) << calls[0].raw.toStdString();
  // Unlike the 403 and 413 above, this refusal stops the queue: the error is set, the entry stays
  // stored, and after one call it is not sent again.
  EXPECT_TRUE(f.queueState().lastError.has_value());
  EXPECT_EQ(f.stored().size(), 1u);
}

TEST(WriteQueue, AFlushStartsOnlyOnLoadReconnectRetryOrResolve) {
  ManuscriptFixture f;
  f.loadProject();
  f.goOffline();
  int flushesStarted = 0;
  auto watching = f.c().listen(writeQueueProvider, [&](const WriteQueueState* prev, const WriteQueueState& next) {
    // Counts only the step from not syncing to syncing, so several updates within one flush count
    // once. The previous state may be null, which is taken as not syncing.
    if (next.syncing && !(prev && prev->syncing)) ++flushesStarted;
  });
  await(ProjectActions::renameChapter(f.ref(), kChapterId, "Offline"));
  // A flush started by the enqueue would have loaded the stored queue, and said so, before this
  // later load of it comes back.
  ASSERT_EQ(f.stored().size(), 1u);
  EXPECT_EQ(flushesStarted, 0) << "queuing never flushes";
  EXPECT_EQ(f.server.callsOf("projects", "renameChapter").size(), 0);
  watching.close();

  // A stored queue found at start while the connection is unknown is sent at once.
  f.connectivity->result.reset();
  f.tree.setReachable(true);
  f.restart();
  f.queue();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.server.callsOf("projects", "renameChapter").size() == 1; }));
  ASSERT_TRUE(f.settled());
  EXPECT_TRUE(f.stored().empty());
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

int renames(const qvtest::FakeServer& server) {
  int n = 0;
  // Adds the comparison as 0 or 1, so the sum is the number of rename calls the server received.
  for (const auto& call : server.calls()) n += call.method == QLatin1String("renameChapter");
  return n;
}

TEST(WriteQueue, EntriesOfAnotherAuthorWaitForThatAuthor) {
  ManuscriptFixture f;
  f.loadProject();
  f.goOffline();
  await(ProjectActions::renameChapter(f.ref(), kChapterId, "Queued by the first author"));
  ASSERT_EQ(f.stored().size(), 1u);
  // Each entry carries the id of the author who queued it; the rest of the test depends on it.
  ASSERT_TRUE(f.stored().front().userId.has_value());

  const std::optional<AuthorProfile> first = f.appContext;
  // A copy of the first profile with a new id, so the id alone can tell the two authors apart.
  AuthorProfile other = *first;
  other.id = Uuid::mint();
  f.appContext = other;
  bool flushRan = false;
  auto watching = f.c().listen(writeQueueProvider, [&](const WriteQueueState*, const WriteQueueState& next) {
    if (next.syncing) flushRan = true;
  });
  f.goOnline();
  // Waiting for "not syncing" alone would succeed before the flush had begun. As the queue looks
  // the same before and after, the flag is the only sign that a flush took place.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return flushRan && !f.queueState().syncing; })) << "the reconnection flushes";
  EXPECT_EQ(f.stored().size(), 1u) << "another author's write is neither sent nor dropped";
  EXPECT_EQ(renames(f.server), 0);

  f.appContext = first;
  // The profile is put back by hand, so the flush is started by hand as well; the entry goes out
  // now that its author matches again.
  await(f.queue().flush());
  EXPECT_TRUE(f.stored().empty());
  EXPECT_EQ(renames(f.server), 1);
}

TEST(WriteQueue, AServerThatStopsAnsweringIsOfflineUntilARetryReachesItAgain) {
  ManuscriptFixture f;
  f.loadProject();
  auto online = f.c().listen(connectivityProvider, [](const auto*, const auto&) {});
  f.queue();
  ASSERT_TRUE(isOnlineNow(f.ref()));
  // The network stays up; the server goes away.
  f.tree.setReachable(false);
  // The app still counts as online here, so the rename goes straight to the server and its failure
  // reaches the caller; nothing is queued for it.
  EXPECT_ANY_THROW(await(ProjectActions::renameChapter(f.ref(), kChapterId, "Lost on the way")));
  ASSERT_TRUE(qvtest::pumpUntil([&] { return !isOnlineNow(f.ref()); })) << "a call that reached no server means offline";
  await(ProjectActions::renameChapter(f.ref(), kChapterId, "Kept for later"));
  ASSERT_EQ(f.stored().size(), 1u) << "offline, the write is queued";

  // A retry while the server is still away keeps the entry.
  f.clock.advance(WriteQueueNotifier::kRetryInterval);
  // The error shows that the retry really ran and failed; an entry that is still stored would not
  // prove that.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.queueState().lastError.has_value() && !f.queueState().syncing; }));
  EXPECT_EQ(f.stored().size(), 1u);
  EXPECT_FALSE(isOnlineNow(f.ref()));

  // Nothing else calls the server: the next retry finds it back and sends the entry.
  f.tree.setReachable(true);
  f.clock.advance(WriteQueueNotifier::kRetryInterval);
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.stored().empty() && !f.queueState().syncing; }));
  EXPECT_TRUE(isOnlineNow(f.ref()));
  EXPECT_TRUE(QString::fromStdString(f.tree.project().dump()).contains("Kept for later"));
}

TEST(WriteQueue, AStoredQueueGoesOutOnceTheAuthorIsSignedIn) {
  ManuscriptFixture f;
  f.loadProject();
  f.goOffline();
  await(ProjectActions::renameChapter(f.ref(), kChapterId, "Written before quitting"));
  ASSERT_EQ(f.stored().size(), 1u);

  // The next start: the queue loads before the author's profile has arrived.
  f.appContext.reset();
  f.tree.setReachable(true);
  f.connectivity->result = QStringList{QStringLiteral("wifi")};
  f.restart();
  bool flushRan = false;
  auto watching = f.c().listen(writeQueueProvider, [&](const WriteQueueState*, const WriteQueueState& next) {
    if (next.syncing) flushRan = true;
  });
  ASSERT_TRUE(qvtest::pumpUntil([&] { return flushRan && !f.queueState().syncing; })) << "the load flushes";
  // The flush ends with the entry still pending, as its author can't be matched while there is no
  // profile.
  EXPECT_EQ(f.queueState().count(), 1);
  EXPECT_EQ(renames(f.server), 0) << "nothing is sent in nobody's name";

  f.appContext = testProfile();
  // The test calls no flush here: the arrival of the profile, announced by this invalidation, has
  // to set it off by itself.
  f.c().invalidate(sessionAuthorProvider);
  ASSERT_TRUE(qvtest::pumpUntil([&] { return renames(f.server) == 1 && f.queueState().pending.empty(); }));
  EXPECT_TRUE(f.stored().empty());
}

}  // namespace
}  // namespace qv::test
