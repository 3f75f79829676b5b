/*
 * Checks the queue of offline changes in two layers: single OperationEntry values with their JSON
 * form, and OperationQueue, which stores the list as one JSON array under the key "op_queue" of a
 * CacheStore. Entries are made from a clock, a kind and a payload, appended with enqueue() and
 * taken out by id. The stored text is what counts, so the tests often go around the queue and
 * change or read it through the cache. The later ones damage the list, make it unreadable or fill
 * the disk, and check that an accepted entry is not lost without notice.
 */
#include "studio/local/operation_queue.h"

#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "tests/support/await_task.h"
#include "tests/support/faulty_file_layer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace qv {
namespace {

using test::await;

// Reads the file directly, so the bytes can be compared without the queue or the cache having a
// chance to repair them.
QByteArray readBytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Goes through make(), which builds the id from the clock and throws ArgumentError for kinds that
// may not be queued.
OperationEntry entry(const FakeClock& clock, OpType type, const char* payload) {
  return OperationEntry::make(clock, type, parseJson(QByteArray(payload)));
}

TEST(OperationEntry, JsonFormOfEachKindGroup) {
  // idSuffix is what follows the time in the entry's id. Some kinds use the id of the record they
  // change, others a fixed word, and the words are not uniform: "create_task" but
  // "createTimelineEvent". The stored form depends on them as they are.
  struct Case {
    OpType type;
    const char* payload;
    const char* idSuffix;
  };
  // Payloads are written compactly and in their stored key order, because they are compared as
  // text below. The two saveSceneContent rows show that "baseline" may be left out, and the null
  // fields must be written out as null.
  const Case cases[] = {
      {OpType::saveSceneContent,
       R"({"sceneId":"s-1","content":"[{\"insert\":\"Hi\\n\"}]","wordCount":1,"wordCountDiff":1,"characterCount":2,"baseline":"b"})",
       "s-1"},
      {OpType::saveSceneContent,
       R"({"sceneId":"s-1","content":"","wordCount":0,"wordCountDiff":-1,"characterCount":0})", "s-1"},
      {OpType::renameChapter, R"({"id":"c-1","name":"Two"})", "c-1"},
      {OpType::createChapter, R"({"tempId":"t-1","draftId":"d-1","title":"New","partId":"p-1"})",
       "create_chapter"},
      {OpType::createBook, R"({"tempId":"t-2","projectId":"pr-1","title":"B","subtitle":null,"genre":null})",
       "create_book"},
      {OpType::assignChapterToPart, R"({"chapterId":"c-1","partId":null})", "c-1"},
      {OpType::reorderParts, R"({"orderedIds":["p-2","p-1"]})", "reorder_parts"},
      {OpType::updateWorldNode, R"({"id":"w-1","projectId":"pr-1","nodeJson":"{\"name\":\"Elda\"}"})",
       "update_world_node"},
      {OpType::createPlotScene,
       R"({"tempId":"t-3","plotChapterId":"pc-1","plotId":"pl-1","projectId":"pr-1","requestJson":"{}"})",
       "create_plot_scene"},
      {OpType::assignPlotChapterToPart, R"({"chapterId":"pc-1","partId":null,"plotId":"pl-1","projectId":"pr-1"})",
       "assign_plot_part"},
      {OpType::createTimelineEvent, R"({"tempId":"e-1","eventJson":"{}","sceneIds":["s-1"],"worldNodeIds":[]})",
       "createTimelineEvent"},
      {OpType::createTimelineLane, R"({"laneJson":"{}"})", "createTimelineLane"},
      {OpType::updateNote, R"({"id":"n-1","projectId":"pr-1","noteJson":"{}"})", "update_note"},
      {OpType::createTask, R"({"tempId":"t-4","profileId":"a-1","taskJson":"{}"})", "create_task"},
      {OpType::saveScreenplayBlocks,
       R"({"documentId":"sd-1","blocksJson":"[]","now":"2026-01-02T03:04:05.000Z","expectedRevisionToken":"r7"})",
       "save_screenplay"},
  };
  // The 16 digits of this microsecond value match the 16 the id must start with. createdAt is in
  // milliseconds, so 1700000000123456 is stored as 1700000000123 and the last three digits are
  // dropped.
  FakeClock clock(Timestamp::fromMicros(1'700'000'000'123'456));
  for (const auto& c : cases) {
    SCOPED_TRACE(opTypeName(c.type).toStdString());
    ASSERT_TRUE(OperationEntry::payloadMatches(c.type, parseJson(QByteArray(c.payload))));
    Json json = entry(clock, c.type, c.payload).toJson();
    const QString id = jsonToQString(json["id"].get<std::string>());
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("\\d{16}_") + c.idSuffix))
                    .match(id)
                    .hasMatch())
        << id.toStdString();
    // The id was checked by pattern above; a fixed one lets the rest be compared as a whole text,
    // including the order of the fields.
    json["id"] = "ID";
    const std::string expected = std::string(R"({"id":"ID","type":")") + opTypeName(c.type).toStdString() +
                                 R"(","payload":)" + c.payload + R"(,"createdAt":1700000000123})";
    EXPECT_EQ(json.dump(), expected);
    // Reading the entry and writing it again must give the same text, so nothing is lost when a
    // stored queue is loaded and saved.
    EXPECT_EQ(OperationEntry::fromJson(json).toJson().dump(), expected);
  }
}

TEST(OperationEntry, EveryKindNameRoundTripsAndTwelveAreLastWriterWins) {
  int lww = 0;
  for (int i = 0; i < opTypeCount; ++i) {
    // The loop relies on the kinds being numbered from 0 without gaps. A new last-writer-wins kind
    // changes the count checked below.
    const auto type = OpType(i);
    EXPECT_EQ(opTypeFromName(opTypeName(type)), type);
    lww += isLastWriterWins(type);
  }
  EXPECT_EQ(lww, 12);
  EXPECT_EQ(opTypeName(OpType::saveScreenplayBlocks), "saveScreenplayBlocks");
  EXPECT_THROW(opTypeFromName("saveEverything"), ArgumentError);
}

TEST(OperationEntry, IdsStayUniqueWithinOneMicrosecondAndNeverQueuedKindsAreRefused) {
  FakeClock clock;
  // The clock is not moved between the two calls, so both entries have the same time, kind and
  // payload. Their ids must differ all the same, since remove() finds an entry by its id.
  const auto a = entry(clock, OpType::deleteNote, R"({"id":"n-1"})");
  const auto b = entry(clock, OpType::deleteNote, R"({"id":"n-1"})");
  EXPECT_NE(a.id, b.id);
  EXPECT_TRUE(a.id.endsWith("_delete_note"));
  EXPECT_THROW(entry(clock, OpType::reorderScene, R"({"sceneId":"s","moveUp":true})"), ArgumentError);
}

TEST(OperationEntry, FromJsonRejectsMalformedEntries) {
  struct Case {
    const char* json;
    // True when ArgumentError is expected, which is the answer to an unknown kind name. A missing
    // field or one of the wrong type, including a createdAt that is no whole number, gives
    // TypeError.
    bool argumentError;
  };
  const Case cases[] = {
      {R"({"type":"deleteNote","payload":{},"createdAt":1})", false},
      {R"({"id":5,"type":"deleteNote","payload":{},"createdAt":1})", false},
      {R"({"id":"x","type":"eraseAll","payload":{},"createdAt":1})", true},
      {R"({"id":"x","type":"deleteNote","payload":[],"createdAt":1})", false},
      {R"({"id":"x","type":"deleteNote","payload":{},"createdAt":1.5})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    if (c.argumentError) {
      EXPECT_THROW(OperationEntry::fromJson(parseJson(QByteArray(c.json))), ArgumentError);
    } else {
      EXPECT_THROW(OperationEntry::fromJson(parseJson(QByteArray(c.json))), TypeError);
    }
  }
}

TEST(OperationQueue, CompactionKeepsTheLastWriteOfEachRecordAtItsOwnPosition) {
  struct Step {
    OpType type;
    const char* payload;
  };
  // kept lists the positions of the steps that must survive, in order.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> kept;
  };
  const char* note = R"({"id":"n-1","projectId":"p","noteJson":"{}"})";
  const char* scene1 = R"({"sceneId":"s-1","content":"a","wordCount":1,"wordCountDiff":1,"characterCount":1})";
  const char* scene2 = R"({"sceneId":"s-2","content":"b","wordCount":1,"wordCountDiff":1,"characterCount":1})";
  // Carries no id of the event at its top level, so two such updates cannot be known to concern
  // the same record.
  const char* event = R"({"eventJson":"{}","sceneIds":[],"worldNodeIds":[]})";
  const char* noId = R"({"projectId":"p","noteJson":"{}"})";
  // In the first case the updates of n-1 stand at 0, 2 and 3, and only 3 stays, behind the delete
  // at 1 and not moved up to 0. In the second, s-1 at 0 gives way to s-1 at 2 while s-2 at 1
  // stays. An update and a delete of one record are different kinds and do not replace each other.
  const Case cases[] = {
      {"three note updates around a scene delete",
       {{OpType::updateNote, note}, {OpType::deleteScene, R"({"id":"s-9"})"}, {OpType::updateNote, note},
        {OpType::updateNote, note}},
       {1, 3}},
      {"scene saves per scene", {{OpType::saveSceneContent, scene1}, {OpType::saveSceneContent, scene2},
                                 {OpType::saveSceneContent, scene1}}, {1, 2}},
      {"update then delete of one record both stay",
       {{OpType::updateNote, note}, {OpType::deleteNote, R"({"id":"n-1"})"}}, {0, 1}},
      {"timeline event updates never merge", {{OpType::updateTimelineEvent, event}, {OpType::updateTimelineEvent, event}},
       {0, 1}},
      {"entries without a record id never merge", {{OpType::updateNote, noId}, {OpType::updateNote, noId}}, {0, 1}},
  };
  FakeClock clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<OperationEntry> entries;
    for (const auto& s : c.steps) {
      // Filled in by hand instead of through make(), so that the id can be the step's index and
      // the result can be read back as positions.
      OperationEntry e;
      e.id = QString::number(entries.size());
      e.type = s.type;
      e.payload = std::make_shared<const Json>(parseJson(QByteArray(s.payload)));
      entries.push_back(e);
    }
    std::vector<int> kept;
    for (const auto& e : OperationQueue::compact(entries)) kept.push_back(e.id.toInt());
    EXPECT_EQ(kept, c.kept);
  }
}

// The queue is built on the cache and the cache on the folder, so the members must stay in this
// order. Tests use cache to see or replace the text that queue works on.
class OperationQueueStore : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  CacheStore cache{tmp.path()};
  OperationQueue queue{cache};
  FakeClock clock;

  // Loads from the store on each call. Loading is not a plain read: a damaged list is moved aside
  // and its readable entries are stored again, so calling this can change the files.
  QStringList ids() {
    QStringList out;
    for (const auto& e : await(queue.load())) out << e.id;
    return out;
  }
  QStringList asideFiles() const {
    return QDir(tmp.path()).entryList({"op_queue.*.unreadable"}, QDir::Files);
  }
};

TEST_F(OperationQueueStore, EnqueueRemoveAndClearPersistTheList) {
  EXPECT_TRUE(ids().isEmpty());
  const auto a = entry(clock, OpType::deleteNote, R"({"id":"n-1"})");
  const auto b = entry(clock, OpType::deleteNote, R"({"id":"n-2"})");
  await(queue.enqueue(a));
  await(queue.enqueue(b));
  EXPECT_EQ(ids(), QStringList({a.id, b.id}));

  // Removing an id that is not in the list must leave the stored text as it was, character for
  // character.
  const auto before = await(cache.get("op_queue"));
  await(queue.remove("not-there"));
  EXPECT_EQ(await(cache.get("op_queue")), before);

  await(queue.remove(a.id));
  EXPECT_EQ(ids(), QStringList({b.id}));
  EXPECT_TRUE(await(cache.get("op_queue"))->startsWith(R"([{"id":")"));
  // Clearing deletes the stored entry itself; it does not leave an empty list behind.
  await(queue.clear());
  EXPECT_EQ(await(cache.get("op_queue")), std::nullopt);
}

TEST_F(OperationQueueStore, EnqueueStoresTheSameTextAsAFullSaveAndNoticesOutsideChanges) {
  const auto a = entry(clock, OpType::deleteNote, R"({"id":"n-1"})");
  const auto b = entry(clock, OpType::renameScene, R"({"id":"s-1","name":"x"})");
  const auto c = entry(clock, OpType::deleteScene, R"({"id":"s-2"})");
  await(queue.enqueue(a));
  await(queue.enqueue(b));
  // The text after two single enqueues is compared with one full save of the same entries, so both
  // ways of writing must agree on separators and brackets.
  const auto appended = await(cache.get("op_queue"));
  await(queue._save({a, b}));
  EXPECT_EQ(await(cache.get("op_queue")), appended);

  // Another writer (an older build, a restored backup) changed the file: the entry still lands in
  // the list that is there now, and a damaged list is still kept aside.
  await(cache.put("op_queue", "[" + QString::fromUtf8(dumpJson(c.toJson())) + "]"));
  // The queue wrote a and b itself, but the file now holds only c. The new entry has to follow c;
  // adding to a remembered list would bring b back and lose c.
  await(queue.enqueue(a));
  EXPECT_EQ(ids(), QStringList({c.id, a.id}));
  // Nothing in this text can be rescued, so b ends up alone in a new list and the damaged text is
  // found in one file aside.
  await(cache.put("op_queue", "[{\"id\":"));
  await(queue.enqueue(b));
  EXPECT_EQ(ids(), QStringList({b.id}));
  EXPECT_EQ(asideFiles().size(), 1);
}

TEST_F(OperationQueueStore, ADamagedQueueKeepsItsReadableEntriesAndTheTextAside) {
  const auto a = entry(clock, OpType::deleteNote, R"({"id":"n-1"})");
  const auto b = entry(clock, OpType::renameScene, R"({"id":"s-1","name":"x"})");
  // Left open without the closing bracket: each case adds its own ending, so a and b are always
  // intact in front of the damage.
  const QString good = "[" + QString::fromUtf8(dumpJson(a.toJson())) + "," +
                       QString::fromUtf8(dumpJson(b.toJson()));
  struct Case {
    const char* name;
    QString text;
    QStringList expected;
  };
  // Damage costs only the element it is in, whether the text stops inside a string, names an
  // unknown kind or nests 100000 levels deep. Only a text that is no list at all yields nothing.
  const Case cases[] = {
      {"cut short", good + R"(,{"id":"3_x","type":"deleteNo)", {a.id, b.id}},
      {"an unreadable element", good + R"(,{"id":"3_x","type":"eraseAll","payload":{},"createdAt":1}])",
       {a.id, b.id}},
      {"not a list", R"({"queue":[]})", {}},
      {"an element nested past any limit",
       good + R"(,{"id":"3_x","type":"deleteNote","payload":)" + QString(100000, '[') + QString(100000, ']') +
           R"(,"createdAt":1}])",
       {a.id, b.id}},
      {"an unclosed element nested past any limit", good + R"(,{"id":"3_x","payload":)" + QString(100000, '{'),
       {a.id, b.id}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case moved aside, so the single file counted below belongs to this
    // one.
    for (const auto& f : asideFiles()) QFile::remove(tmp.filePath(f));
    await(cache.put("op_queue", c.text));
    EXPECT_EQ(ids(), c.expected);
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    QFile kept(tmp.filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(kept.readAll()), c.text);
    // The readable entries are stored again, so a later remove() works on them, not on nothing.
    EXPECT_EQ(ids(), c.expected);
    // Still one file: the first load already replaced the damaged list, so the second finds
    // nothing to move aside.
    EXPECT_EQ(asideFiles().size(), 1);
  }
}

TEST_F(OperationQueueStore, AQueueThatCannotBeReadIsKeptAndReadAgainLater) {
  const auto a = entry(clock, OpType::deleteNote, R"({"id":"n-1"})");
  const auto b = entry(clock, OpType::deleteScene, R"({"id":"s-1"})");
  await(queue.enqueue(a));
  // Taken before the fault is installed, to compare with the file after all three attempts.
  const auto before = readBytesOf(cache._file("op_queue"));
  {
    qvtest::FaultyFileLayer layer;
    layer.unreadable = {"op_queue"};
    const CacheFileLayerScope scope(layer);
    // Each attempt is a function, so its task is started inside its own try block. ended() gives
    // load() the same Task<void> type as the other two.
    for (const auto& [name, attempt] : std::vector<std::pair<const char*, std::function<QCoro::Task<void>()>>>{
             {"enqueue", [&] { return queue.enqueue(b); }},
             {"remove", [&] { return queue.remove(a.id); }},
             {"load", [&] { return qvtest::ended(queue.load()); }}}) {
      SCOPED_TRACE(name);
      try {
        await(attempt());
        ADD_FAILURE() << "an unreadable queue was taken for an empty one";
      } catch (const DiskReadError& e) {
        // The queue passes the failure on with its own sentence and puts the store's reason in
        // brackets.
        EXPECT_EQ(e.message(),
                  "the offline changes waiting to be sent cannot be read (the studio is not allowed to read it)");
      }
    }
    EXPECT_EQ(layer.writes, 0) << "nothing was written over it";
  }
  EXPECT_EQ(readBytesOf(cache._file("op_queue")), before);
  EXPECT_TRUE(asideFiles().isEmpty());
  // The fault ends with the block above. Entry b was refused there, so it must appear once, behind
  // the a that was kept.
  await(queue.enqueue(b));
  EXPECT_EQ(ids(), QStringList({a.id, b.id}));
}

TEST_F(OperationQueueStore, AnEntryThatDoesNotReachTheDiskFailsAndTheStoredOnesStay) {
  qvtest::FaultyFileLayer layer;
  // Twenty entries of 20 KiB need more than 400 KiB, so the disk has to fill up before the loop
  // runs out, and the loop stops at the first failure.
  layer.capacity = 256 * 1024;
  const CacheFileLayerScope scope(layer);
  const QString text(20 * 1024, QLatin1Char('w'));
  QStringList acknowledged;
  QString failure;
  for (int k = 0; k < 20 && failure.isEmpty(); ++k) {
    const auto e = entry(clock, OpType::updateNote,
                         QString(R"({"id":"n-%1","projectId":"p","noteJson":"%2"})").arg(k).arg(text).toUtf8().constData());
    try {
      await(queue.enqueue(e));
      // Reached only when enqueue() returned without throwing, so the list holds exactly the
      // entries whose storing was confirmed.
      acknowledged << e.id;
    } catch (const DiskWriteError& error) {
      failure = error.message();
    }
  }
  EXPECT_EQ(failure, "the disk is full");
  // Five entries are about 100 KiB, far below the capacity, so a queue that fails from the start
  // does not pass.
  EXPECT_GE(acknowledged.size(), 5);
  // Loaded while the disk is still full, so reading the stored list must not depend on being able
  // to write.
  EXPECT_EQ(ids(), acknowledged) << "every acknowledged entry is stored, the failed one is not";
}

}  // namespace
}  // namespace qv
