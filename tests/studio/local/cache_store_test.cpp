/*
 * Runs CacheStore on real temporary folders and checks both what it returns and which files it
 * leaves behind. A key becomes a file name, put() and get() work on that file, and content that
 * cannot be used is reported as absent while its bytes are kept under an .unreadable name. Disk
 * trouble comes from a real file-size limit or from a FaultyFileLayer installed for a scope, and
 * the tests then check that earlier entries survive. The last tests cover preparing the folder at
 * start-up and the provider that hands out the store.
 */
#include "studio/local/cache_store.h"

#include "platform/state/container.h"
#include "tests/support/await_task.h"
#include "tests/support/faulty_file_layer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/resource.h>

namespace qv {
namespace {

using test::await;

// Reads past the store. A file that cannot be opened gives an empty array, so comparing with
// non-empty bytes also proves that the file is there.
QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts bytes on disk past the store, for content that put() would not produce. It returns void
// because ASSERT_TRUE needs that; a failed assertion leaves only this helper, not the test that
// called it.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// tmp is declared before store because the store is built from its path, and the folder is removed
// only after the store is gone.
class CacheStoreTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  CacheStore store{tmp.path()};
  QStringList files() const { return QDir(tmp.path()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(CacheStoreTest, GetPutRemoveAndSharedFileNames) {
  EXPECT_EQ(await(store.get("never")), std::nullopt);
  // An entry with empty text is still an entry: it reads as an empty string, while a key that was
  // never written reads as nullopt.
  await(store.put("scene_ab-cd", ""));
  EXPECT_EQ(await(store.get("scene_ab-cd")), QString(""));
  EXPECT_EQ(await(store.get("scene_ab_cd")), QString("")) << "keys differing in non-alphanumerics share a file";
  await(store.put("scene_ab_cd", "Ünïcode ✓"));
  EXPECT_EQ(await(store.get("scene_ab-cd")), QString("Ünïcode ✓"));
  EXPECT_EQ(files(), QStringList({"scene_ab_cd"}));
  await(store.remove("scene_ab-cd"));
  EXPECT_EQ(await(store.get("scene_ab_cd")), std::nullopt);
  await(store.remove("scene_ab-cd"));  // nothing there: no error
}

TEST_F(CacheStoreTest, KeyBuildersAndFileNames) {
  const Uuid id = Uuid::parse(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e"));
  EXPECT_EQ(CK::sceneContent(id), "scene_0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(CacheStore::fileName(CK::sceneContent(id)), "scene_0f8fad5b_d9cb_469f_a165_70867728950e");
  EXPECT_EQ(CK::worldNodeTemplates(id).left(21), "world_node_templates_");
  EXPECT_EQ(CK::screenplayDocument(id).left(20), "screenplay_document_");
  EXPECT_EQ(CK::opQueue(), "op_queue");
  // Each character that is not an ASCII letter or digit becomes one underscore: the four of "/../"
  // give four, the space and the é give two. No path separator is left, so a key cannot lead out
  // of the folder.
  EXPECT_EQ(CacheStore::fileName("a/../b é"), "a____b__");
}

TEST_F(CacheStoreTest, TextThatIsNotUtf8ReadsAsAbsentAndIsKeptAsideFromTheNextWrite) {
  // The bytes ff and fe never occur in UTF-8, so this text cannot be decoded at all.
  const QByteArray damaged("{\"title\":\"\xff\xfe broken");
  writeBytes(store._file("plots_1"), damaged);
  EXPECT_EQ(await(store.get("plots_1")), std::nullopt);
  await(store.put("plots_1", "[]"));
  EXPECT_EQ(await(store.get("plots_1")), QString("[]"));
  // The name given to a file moved aside has a changing middle part, hence the pattern. The
  // original bytes must be found there unchanged even though the key already holds new text.
  const QStringList aside = QDir(tmp.path()).entryList({"plots_1.*.unreadable"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(readBytes(tmp.filePath(aside[0])), damaged);
}

// The reason a write failed, or "" when it did not fail.
QString writeFailure(QCoro::Task<void> task) {
  try {
    // Only DiskWriteError becomes a reason; any other exception passes through and fails the test.
    await(std::move(task));
  } catch (const DiskWriteError& e) {
    return e.message();
  }
  return {};
}

TEST_F(CacheStoreTest, AWriteThatCannotFinishFailsAndLeavesTheOldTextWhole) {
  await(store.put("notes_1", "old text"));
  // A file-size limit makes the write fail midway, as a full disk or a crash would. The store itself
  // turns the limit's signal off, so the process lives on and hears of the failure.
  rlimit previous{};
  // The limit holds for the whole process, so it is put back before the first check. Only the soft
  // limit is lowered, because an unprivileged process could not raise the hard one again.
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit small = previous;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const QString big(64 * 1024, QLatin1Char('x'));
  const QString reason = writeFailure(store.put("notes_1", big));
  // Same text and same limit as the put() before it, but the failure is swallowed. The entry
  // missing further down is the result of this call, since a failed put() leaves the stored text
  // alone.
  const QString mirrored = writeFailure(store.mirror("notes_1", big));
  setrlimit(RLIMIT_FSIZE, &previous);
  EXPECT_EQ(reason, "the file would be larger than the system allows");
  EXPECT_EQ(mirrored, "") << "a mirror write never fails its caller";
  EXPECT_EQ(await(store.get("notes_1")), std::nullopt) << "the copy that could not be refreshed is dropped";
  EXPECT_EQ(files(), QStringList()) << "no temporary file left behind";
}

TEST_F(CacheStoreTest, WritesThatDoNotReachTheDiskThrowTheReasonAndChangeNothing) {
  await(store.put("scene_1", "first text"));
  // A capacity of nullopt sets no limit and an error of 0 sets no error, so each case has one
  // fault. With a capacity of 20 the 64 bytes written below cannot fit.
  struct Case {
    const char* name;
    std::optional<qint64> capacity;
    int error;
    QString reason;
  };
  const Case cases[] = {
      {"full disk", 20, 0, "the disk is full"},
      {"read-only disk", std::nullopt, EROFS, "the disk is read-only"},
      {"folder without write permission", std::nullopt, EACCES,
       "the studio is not allowed to write to its data folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::FaultyFileLayer layer;
    layer.capacity = c.capacity;
    layer.writeError = c.error;
    // The layer is declared first so that it outlives the scope using it, and both end with each
    // round, so faults do not carry over to the next case.
    const CacheFileLayerScope scope(layer);
    EXPECT_EQ(writeFailure(store.put("scene_1", QString(64, QLatin1Char('y')))), c.reason);
    EXPECT_EQ(writeFailure(store.putUtf8("scene_2", QByteArray(64, 'y'))), c.reason);
    // Read while the fault is still in place: it concerns writing only, and the text stored before
    // the loop must come back.
    EXPECT_EQ(await(store.get("scene_1")), QString("first text"));
    EXPECT_EQ(await(store.get("scene_2")), std::nullopt);
  }
}

TEST_F(CacheStoreTest, AnEntryThatCannotBeReadIsAbsentForGetButAFailureForTheStrictRead) {
  await(store.put("op_queue", "[]"));
  qvtest::FaultyFileLayer layer;
  layer.unreadable = {"op_queue"};
  const CacheFileLayerScope scope(layer);
  EXPECT_EQ(await(store.get("op_queue")), std::nullopt);
  // The strict read still answers nullopt for an entry that does not exist. Only an entry that is
  // there and cannot be read makes it throw, so a caller can tell the two apart.
  EXPECT_EQ(await(store.getUtf8Strict("never_written")), std::nullopt);
  try {
    await(store.getUtf8Strict("op_queue"));
    ADD_FAILURE() << "an unreadable entry read as absent";
  } catch (const DiskReadError& e) {
    EXPECT_EQ(e.message(), "the studio is not allowed to read it");
  }
  EXPECT_EQ(files(), QStringList({"op_queue"})) << "the file stays where it is";
}

TEST_F(CacheStoreTest, ReplaceAllContentSkipsTheQueueAndUntouchedFiles) {
  await(store.put("op_queue", "[\"temp-1\"]"));
  await(store.put("scene_1", "see temp-1 and temp-1"));
  await(store.put("plots_1", "nothing here"));
  {
    // An old modification time serves as a marker, as any rewrite would replace it with the
    // current time. ReadWrite opens the file without emptying it, and setFileTime() needs it open.
    QFile f(store._file("plots_1"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::fromSecsSinceEpoch(1000), QFileDevice::FileModificationTime);
  }

  // Replacing a text by itself must leave the entry as it was.
  await(store.replaceAllContent("temp-1", "temp-1"));
  EXPECT_EQ(await(store.get("scene_1")), QString("see temp-1 and temp-1"));

  await(store.replaceAllContent("temp-1", "real-9"));
  EXPECT_EQ(await(store.get("scene_1")), QString("see real-9 and real-9"));
  EXPECT_EQ(await(store.get("op_queue")), QString("[\"temp-1\"]"));
  EXPECT_EQ(QFileInfo(store._file("plots_1")).lastModified().toSecsSinceEpoch(), 1000) << "not rewritten";
}

TEST_F(CacheStoreTest, ClearContentCacheKeepsQueueUnsavedTextProfilesAndProjectsAndSizeCountsEverything) {
  EXPECT_EQ(await(store.cacheSize()), 0);
  const QStringList keys = {"op_queue", "unsaved_scene_1", "profile_1", "current_project_1", "project_list_1",
                            "scene_1", "plots_1", "tasks_1"};
  for (const auto& key : keys) await(store.put(key, "12345"));
  writeBytes(tmp.filePath("stray.txt"), "abc");
  // Eight entries of 5 bytes and the 3 of a file the store never wrote make 43. Clearing removes
  // that stray file as well and leaves five entries, 25 bytes.
  EXPECT_EQ(await(store.cacheSize()), 8 * 5 + 3);
  await(store.clearContentCache());
  EXPECT_EQ(files(), QStringList({"current_project_1", "op_queue", "profile_1", "project_list_1", "unsaved_scene_1"}));
  EXPECT_EQ(await(store.cacheSize()), 5 * 5);
}

TEST_F(CacheStoreTest, KeysStartingWithAPrefixNameOnlyEntries) {
  // "unsaved_sceneless" shares the letters but not the final underscore of the prefix, so it must
  // stay out.
  for (const QString key : {"unsaved_scene_a_1", "unsaved_scene_b", "unsaved_sceneless", "scene_a_1"})
    await(store.put(key, "x"));
  // A file moved aside and a write's leftover are no entries.
  writeBytes(tmp.filePath("unsaved_scene_c.20260101T000000Z.unreadable"), "x");
  writeBytes(tmp.filePath("unsaved_scene_d.Ab12Cd"), "x");
  QStringList keys = await(store.keysStartingWith("unsaved_scene_"));
  keys.sort();
  EXPECT_EQ(keys, QStringList({"unsaved_scene_a_1", "unsaved_scene_b"}));
  // A folder that does not exist gives an empty list and no error.
  EXPECT_TRUE(await(CacheStore(tmp.filePath("missing")).keysStartingWith("unsaved_scene_")).isEmpty());
}

TEST_F(CacheStoreTest, JsonNestedPastTheLimitReadsAsAbsentAndIsKeptAside) {
  // The brackets are balanced, so this is well-formed JSON and depth alone makes it unreadable.
  const QByteArray deep = "{\"__className__\":\"Project\",\"books\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
  writeBytes(store._file("current_project_x"), deep);
  EXPECT_EQ(await(store.get("current_project_x")), std::nullopt);
  const QStringList aside = QDir(tmp.path()).entryList({"current_project_x.*.unreadable"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(readBytes(tmp.filePath(aside.first())), deep);
  // Plain text full of brackets is no JSON and reads as it is.
  const QString notes = "Scene notes " + QString(1000, '[');
  await(store.put("scene_y", notes));
  EXPECT_EQ(await(store.get("scene_y")), notes);
}

TEST(CacheStoreFolder, IsPrivateAndLosesTheTemporaryFilesOfKilledWrites) {
  QTemporaryDir tmp;
  const QString folder = tmp.filePath("quorvanta_cache");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
  // The two names ending in a dot and six letters or digits stand for leftovers of interrupted
  // writes. "notes.txt" also has a suffix, but not of that shape, and has to stay.
  for (const char* name : {"op_queue", "scene_a", "op_queue.aB3xZ9", "scene_a.Q1w2E3",
                           "op_queue.20241217T101500123.unreadable", "notes.txt"}) {
    writeBytes(folder + "/" + name, "[]");
    ASSERT_TRUE(QFile::setPermissions(folder + "/" + name, QFileDevice::Permissions(0x6644)));
  }
  ASSERT_TRUE(CacheStore::prepareDirectory(folder));

  // Only the leftovers of writes go; entries, kept-aside files and anything else stay.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
            QStringList({"notes.txt", "op_queue", "op_queue.20241217T101500123.unreadable", "scene_a"}));
  // Qt's hex digits mean owner, current user, group and others. The mask skips the second digit,
  // which depends on who runs the test, and compares the other three.
  constexpr QFileDevice::Permissions kOwnerGroupOther(0x7077);
  EXPECT_EQ(QFile::permissions(folder) & kOwnerGroupOther,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  for (const QString& name : QDir(folder).entryList(QDir::Files)) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(QFile::permissions(folder + "/" + name) & kOwnerGroupOther, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  // New entries, and entries written over, are the author's alone too.
  const CacheStore store(folder);
  // One new file and one written over, because a write that replaces a file could bring back wider
  // permissions.
  await(store.put("scene_new", "text"));
  await(store.put("scene_a", "text"));
  for (const char* name : {"scene_new", "scene_a"}) {
    EXPECT_EQ(QFile::permissions(folder + "/" + name) & kOwnerGroupOther, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << name;
  }
}

TEST(CacheStoreProvider, ReadingItWithoutTheStartUpOverrideFails) {
  state::Container bare;
  // Without the override the read throws instead of falling back to some default folder.
  try {
    bare.read(cacheStoreProvider);
    FAIL();
  } catch (const state::UnimplementedError& e) {
    EXPECT_EQ(e.message(), "cacheStoreProvider must be overridden");
  }
  state::Container installed({cacheStoreProvider.overrideWithValue(CacheStore("/somewhere"))});
  EXPECT_EQ(installed.read(cacheStoreProvider).directory(), "/somewhere");
}

}  // namespace
}  // namespace qv
