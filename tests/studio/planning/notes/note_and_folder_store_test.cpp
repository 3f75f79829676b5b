// The note and planning-folder stores against the server double, online and offline.

#include "studio/local/cache_store.h"
#include "studio/providers/note_provider.h"
#include "studio/providers/planning_folder_provider.h"
#include "tests/studio/planning/tasks/planning_fixture.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

// The id is left unset, so tests that go on to update or delete a note use the one `createNote`
// returns. The fixed creation time keeps the data the same on each run.
Note sampleNote(const char* name, std::optional<Uuid> folder = std::nullopt) {
  Note note{};
  note.projectId = kProjectId;
  note.name = QString::fromLatin1(name);
  note.folderId = folder;
  note.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return note;
}

// Takes a fixed id, unlike `sampleNote`, because the tests name folders as parents of one another.
// Without `parent` the folder is at the top level.
PlanningFolder folder(const char* id, const char* name, std::optional<const char*> parent = std::nullopt) {
  PlanningFolder f{};
  f.id = Uuid::parse(QString::fromLatin1(id));
  f.projectId = kProjectId;
  f.category = PlanningCategory::mindMap;
  if (parent) f.parentId = Uuid::parse(QString::fromLatin1(*parent));
  f.name = QString::fromLatin1(name);
  f.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return f;
}

// Keeps the list's order, so comparing the result checks order as well as content. An item without
// the key gives an empty string instead of throwing.
std::vector<std::string> namesIn(const Json& list, const char* key = "name") {
  std::vector<std::string> out;
  for (const Json& item : list) out.push_back(item.value(key, std::string()));
  return out;
}

std::vector<Note> loadNotes(PlanningFixture& f) { return await(f.c().future(notesProvider(kProjectId))); }

TEST(NoteStore, WithoutAProjectTheListIsEmptyWithoutAskingTheServer) {
  PlanningFixture f;
  EXPECT_TRUE(await(f.c().future(notesProvider(std::nullopt))).empty());
  EXPECT_TRUE(f.server.callsOf("note", "getNotesForProject").isEmpty());
}

TEST(NoteStore, OnlineWritesGoToTheServerFireNothingAndAFailedDeleteStillReloads) {
  PlanningFixture f;
  const Note created = await(NoteActions::createNote(f.ref(), sampleNote("Clues")));
  EXPECT_EQ(f.planning.notes().size(), 1u);
  Note renamed = created;
  renamed.name = QStringLiteral("Clues and red herrings");
  await(NoteActions::updateNote(f.ref(), renamed));
  EXPECT_EQ(f.planning.notes()[0].at("name").get<std::string>(), "Clues and red herrings");
  EXPECT_TRUE(f.events.empty()) << "note writes fire no event";

  ASSERT_EQ(loadNotes(f).size(), 1u);
  // Counted after a first load, when the provider already holds the list. A higher count after the
  // second load therefore shows that the failed delete made the provider fetch again; the note is
  // still there because the server did not delete it.
  const int loads = f.server.callsOf("note", "getNotesForProject").size();
  f.planning.failures["deleteNote"] = 1;
  EXPECT_THROW(await(NoteActions::deleteNote(f.ref(), renamed)), std::exception);
  ASSERT_EQ(loadNotes(f).size(), 1u);
  EXPECT_GT(f.server.callsOf("note", "getNotesForProject").size(), loads) << "the list reloaded after the failure";
}

TEST(NoteStore, OfflineWritesPatchTheStoredListAndQueueTheirEntries) {
  PlanningFixture f;
  f.offline();
  const Note draft = sampleNote("Clues");
  // Offline no server can assign an id, so the returned note has one made locally, and the later
  // update and delete refer to it.
  const Note local = await(NoteActions::createNote(f.ref(), draft));
  EXPECT_NE(local.id, draft.id);
  const auto creates = f.queued(OpType::createNote);
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_TRUE(creates[0].id.endsWith("_create_note"));
  // The note is held in the payload as a JSON string of its own, hence the second parse. It
  // carries no id; the local one stands beside it as `tempId`, which must equal the id of the
  // returned note.
  const Json noteJson =
      parseJson(QByteArray::fromStdString(creates[0].payloadJson().at("noteJson").get<std::string>()));
  EXPECT_FALSE(noteJson.contains("id"));
  for (const char* key : {"__className__", "projectId", "name", "createdAt"}) EXPECT_TRUE(noteJson.contains(key)) << key;
  EXPECT_EQ(creates[0].payloadJson().at("tempId").get<std::string>(), local.id.toString().toStdString());

  // An update of a note that is not stored changes nothing there and is queued all the same.
  const Note stranger = sampleNote("Elsewhere");
  await(NoteActions::updateNote(f.ref(), stranger));
  EXPECT_EQ(namesIn(*f.cached(CK::notes(kProjectId))), std::vector<std::string>{"Clues"});
  Note renamed = local;
  renamed.name = QStringLiteral("Clues, sorted");
  await(NoteActions::updateNote(f.ref(), renamed));
  EXPECT_EQ(namesIn(*f.cached(CK::notes(kProjectId))), std::vector<std::string>{"Clues, sorted"});
  // One entry for the stranger and one for the rename: queueing does not depend on the note being
  // in the stored list.
  EXPECT_EQ(f.queued(OpType::updateNote).size(), 2u);

  await(NoteActions::deleteNote(f.ref(), renamed));
  EXPECT_TRUE(f.cached(CK::notes(kProjectId))->empty());
  EXPECT_TRUE(f.awaitTicking(notesProvider(kProjectId)).empty()) << "the provider serves the list without it";
  ASSERT_EQ(f.queued(OpType::deleteNote).size(), 1u);
  EXPECT_EQ(f.queued(OpType::deleteNote)[0].payloadJson().dump(),
            Json({{"id", local.id.toString().toStdString()}}).dump());
}

TEST(NoteStore, OverlappingOfflineWritesKeepEachOthersChange) {
  PlanningFixture f;
  f.offline();
  // Both writes are started before either is awaited. Each one changes the same stored list, so if
  // the second worked from a copy read before the first had written, "First" would be lost.
  auto first = NoteActions::createNote(f.ref(), sampleNote("First"));
  auto second = NoteActions::createNote(f.ref(), sampleNote("Second"));
  await(std::move(first));
  await(std::move(second));
  EXPECT_EQ(namesIn(*f.cached(CK::notes(kProjectId))), (std::vector<std::string>{"First", "Second"}));
}

TEST(PlanningFolders, LoadOnceAndFallBackToTheStoredList) {
  PlanningFixture f;
  f.planning.setFolders({PlanningServer::json(folder("f0000000-0000-4000-8000-000000000001", "Act One"))});
  auto load = [&] { return await(f.c().future(planningFoldersProvider(kProjectId))); };
  ASSERT_EQ(load().size(), 1u);
  // Five failures are more than one load uses, so a retry would fail too and raise the call count.
  // The 2 calls are the first load and the one after the invalidation, which gets its single
  // folder from the stored list.
  f.planning.failures["getFoldersForProject"] = 5;
  f.c().invalidate(planningFoldersProvider);
  ASSERT_EQ(load().size(), 1u);
  EXPECT_EQ(f.server.callsOf("planningFolder", "getFoldersForProject").size(), 2) << "no retry";
}

// Top, both children and the grandchild make up the subtree, so collecting it has to go beyond
// direct children. Documents d1 and d2 lie in it and go; d3 is in another folder and d4 in none,
// so they stay in each of the five stored lists.
TEST(PlanningFolders, AnOfflineDeleteRemovesTheSubtreeAndWhatIsFiledInItAndQueuesOnlyTheTopFolder) {
  PlanningFixture f;
  const char* top = "f0000000-0000-4000-8000-000000000001";
  const char* childA = "f0000000-0000-4000-8000-000000000002";
  const char* childB = "f0000000-0000-4000-8000-000000000003";
  const char* grandchild = "f0000000-0000-4000-8000-000000000004";
  const char* outside = "f0000000-0000-4000-8000-000000000005";
  const char* orphan = "f0000000-0000-4000-8000-000000000006";
  const char* gone = "f0000000-0000-4000-8000-000000000009";
  // A loop between two folders outside the subtree, and one whose parent no longer exists.
  const std::vector<PlanningFolder> folders{folder(top, "Act One"),          folder(childA, "Scenes", top),
                                            folder(childB, "People", top),   folder(grandchild, "Minor", childA),
                                            folder(outside, "Act Two", orphan), folder(orphan, "Loop", outside),
                                            folder("f0000000-0000-4000-8000-000000000007", "Stray", gone)};
  Json list = Json::array();
  for (const auto& each : folders) list.push_back(toJson(each));
  f.putCached(CK::planningFolders(kProjectId), QString::fromUtf8(dumpJson(list)));
  auto documents = [&](const QString& key) {
    Json docs = Json::array();
    docs.push_back({{"id", "d1"}, {"name", "in top"}, {"folderId", top}});
    docs.push_back({{"id", "d2"}, {"name", "in grandchild"}, {"folderId", grandchild}});
    docs.push_back({{"id", "d3"}, {"name", "elsewhere"}, {"folderId", outside}});
    docs.push_back({{"id", "d4"}, {"name", "unfiled"}});
    f.putCached(key, QString::fromUtf8(dumpJson(docs)));
  };
  const QString keys[] = {CK::mindMaps(kProjectId), CK::researchBoards(kProjectId), CK::timelines(kProjectId),
                          CK::plots(kProjectId), CK::notes(kProjectId)};
  for (const QString& key : keys) documents(key);

  f.offline();
  EXPECT_TRUE(await(PlanningFolderActions::deleteFolder(f.ref(), folders[0])));
  EXPECT_EQ(namesIn(*f.cached(CK::planningFolders(kProjectId))),
            (std::vector<std::string>{"Act Two", "Loop", "Stray"}));
  for (const QString& key : keys)
    EXPECT_EQ(namesIn(*f.cached(key)), (std::vector<std::string>{"elsewhere", "unfiled"})) << key.toStdString();
  const auto entries = f.queued(OpType::deletePlanningFolder);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].id.endsWith("_delete_planning_folder"));
  EXPECT_EQ(entries[0].payloadJson().dump(), Json({{"id", top}}).dump());
  // The one entry for the top folder is the whole queue: neither the child folders nor the purged
  // documents add anything.
  EXPECT_EQ(f.stored().size(), 1u);
}

TEST(PlanningFolders, AnOfflineDeleteWithoutStoredFoldersStillPurgesTheFolderItself) {
  PlanningFixture f;
  const char* id = "f0000000-0000-4000-8000-000000000001";
  Json notes = Json::array();
  notes.push_back({{"id", "d1"}, {"name", "in it"}, {"folderId", id}});
  f.putCached(CK::notes(kProjectId), QString::fromUtf8(dumpJson(notes)));
  f.offline();
  // With no stored list the subtree cannot be worked out, but the folder's own id is known, so
  // notes filed directly in it still go. The folder list is then stored as empty, not left
  // missing.
  await(PlanningFolderActions::deleteFolder(f.ref(), folder(id, "Act One")));
  EXPECT_EQ(f.cached(CK::planningFolders(kProjectId))->dump(), "[]");
  EXPECT_TRUE(f.cached(CK::notes(kProjectId))->empty());
  EXPECT_EQ(f.queued(OpType::deletePlanningFolder).size(), 1u);
}

TEST(PlanningFolders, AFolderCreatedAndRenamedOfflineReachesTheServerUnderItsOwnId) {
  PlanningFixture f;
  f.offline();
  const PlanningFolder local = await(PlanningFolderActions::createFolder(f.ref(), folder(
      "f0000000-0000-4000-8000-000000000001", "Act One")));
  PlanningFolder renamed = local;
  renamed.name = QStringLiteral("Act One, revised");
  await(PlanningFolderActions::updateFolder(f.ref(), renamed));
  const auto creates = f.queued(OpType::createPlanningFolder);
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_TRUE(creates[0].id.endsWith("_create_planning_folder"));
  EXPECT_FALSE(creates[0].id.contains("__")) << creates[0].id.toStdString();
  EXPECT_FALSE(parseJson(QByteArray::fromStdString(creates[0].payloadJson().at("folderJson").get<std::string>()))
                   .contains("id"));
  ASSERT_EQ(f.queued(OpType::updatePlanningFolder).size(), 1u);
  // The update is queued under the local id, the one known so far. When the queue is replayed it
  // has to reach the folder the server made from the create, so the server ends up with the
  // revised name under a different id.
  EXPECT_EQ(f.queued(OpType::updatePlanningFolder)[0].payloadJson().at("id").get<std::string>(),
            local.id.toString().toStdString());
  EXPECT_TRUE(f.server.callsOf("planningFolder", "createFolder").isEmpty());

  f.online();
  ASSERT_TRUE(f.settled());
  ASSERT_EQ(f.planning.folders().size(), 1u);
  EXPECT_EQ(f.planning.folders()[0].at("name").get<std::string>(), "Act One, revised");
  EXPECT_NE(f.planning.folders()[0].at("id").get<std::string>(), local.id.toString().toStdString());
  EXPECT_TRUE(f.events.empty());
}

TEST(PlanningFolders, BeforeTheFirstConnectivityResultEveryWriteGoesToTheServer) {
  PlanningFixture f;
  // With no result, it is not yet known whether the app is online. The restart makes the fixture
  // begin in that state; the write is then treated as online and nothing is queued.
  f.connectivity->result = std::nullopt;
  f.restart();
  await(PlanningFolderActions::createFolder(f.ref(), folder("f0000000-0000-4000-8000-000000000001", "Act One")));
  EXPECT_EQ(f.server.callsOf("planningFolder", "createFolder").size(), 1);
  EXPECT_TRUE(f.stored().empty());
}

}  // namespace
