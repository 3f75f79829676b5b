// What a store works out once from one kind of record and keeps: it must follow every way those records
// change (in the writer and in the readers opened beside it), and be kept while they do not.

#include "server/local/store.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace qvtest {
namespace {

using namespace qv;

const QString kTally = QStringLiteral("Tally");

server::StoredRecord tally(const QString& id, const QString& body, const QString& kind = kTally) {
  server::StoredRecord r;
  r.kind = kind;
  r.id = id;
  r.body = body;
  return r;
}

// The bodies of the tallies as the store reads them now.
QStringList readNow(const server::Store& store) {
  QStringList out;
  for (const server::StoredRecord& row : store.ofKind(kTally)) out << row.body;
  return out;
}

TEST(StoreDerived, FollowsEveryChangeOfItsKindAndIsKeptOtherwise) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  server::Store store(dir.filePath(QStringLiteral("derived.sqlite")));
  const std::unique_ptr<server::Store> reader = store.openReader();
  ASSERT_TRUE(reader) << "a database file has a reader";
  int made = 0;
  const auto derived = [&made](const server::Store& s) {
    return *s.derived<QStringList>(kTally, [&made, &s] {
      ++made;
      return readNow(s);
    });
  };
  store.begin();
  store.put(tally(QStringLiteral("a"), QStringLiteral("{\"n\":1}")));
  store.commit();

  struct Step {
    const char* what;
    std::function<void(server::Store&)> change;
    bool remade;  // whether what was kept no longer holds (for the writer and the reader alike)
  };
  const Step steps[] = {
      {"nothing", [](server::Store&) {}, false},
      {"another kind written",
       [](server::Store& s) {
         s.begin();
         s.put(tally(QStringLiteral("x"), QStringLiteral("{}"), QStringLiteral("Other")));
         s.commit();
       },
       false},
      {"one written and committed",
       [](server::Store& s) {
         s.begin();
         s.put(tally(QStringLiteral("b"), QStringLiteral("{\"n\":2}")));
         s.commit();
       },
       true},
      {"one written, read and rolled back",
       [&derived](server::Store& s) {
         s.begin();
         s.put(tally(QStringLiteral("c"), QStringLiteral("{\"n\":3}")));
         EXPECT_EQ(derived(s), readNow(s)) << "inside its own transaction";
         s.rollback();
       },
       true},
      {"one written, read and undone to the mark",
       [&derived](server::Store& s) {
         s.begin();
         s.mark();
         s.put(tally(QStringLiteral("a"), QStringLiteral("{\"n\":9}")));
         EXPECT_EQ(derived(s), readNow(s)) << "after the mark";
         s.undoToMark();
         s.commit();
       },
       true},
      {"one removed",
       [](server::Store& s) {
         s.begin();
         s.remove(kTally, QStringLiteral("b"));
         s.commit();
       },
       true},
      {"a statement of its own",
       [](server::Store& s) {
         s.begin();
         s.run(QStringLiteral("UPDATE records SET body = ? WHERE kind = ?"), {QStringLiteral("{\"n\":7}"), kTally});
         s.commit();
       },
       true},
      {"committed on the commit thread",
       [&derived, &reader](server::Store& s) {
         s.begin();
         s.put(tally(QStringLiteral("d"), QStringLiteral("{\"n\":4}")));
         bool told = false;
         s.commitThen([&told](std::optional<QString> failure) {
           EXPECT_FALSE(failure);
           told = true;
         });
         // The reader may still see the records as they were; whatever it keeps now goes with the commit.
         (void)derived(*reader);
         s.settle();
         EXPECT_TRUE(told);
       },
       true},
  };
  ASSERT_EQ(derived(store), readNow(store));
  ASSERT_EQ(derived(*reader), readNow(*reader));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    (void)derived(*reader);
    step.change(store);
    made = 0;
    EXPECT_EQ(derived(store), readNow(store));
    EXPECT_EQ(derived(*reader), readNow(*reader));
    EXPECT_EQ(made, step.remade ? 2 : 0);
    // Kept from now on, until the next change.
    EXPECT_EQ(derived(store), readNow(store));
    EXPECT_EQ(derived(*reader), readNow(*reader));
    EXPECT_EQ(made, step.remade ? 2 : 0);
  }
}

// The reading calls run on a thread of their own: a writer's commit can land while a reader's transaction,
// its snapshot already taken, is under way. What the reader works out from that snapshot is older than
// the commit, and must not be kept as if it followed it.
TEST(StoreDerived, AReaderKeepsNothingWorkedOutFromASnapshotOlderThanACommit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  server::Store store(dir.filePath(QStringLiteral("derived.sqlite")));
  const std::unique_ptr<server::Store> reader = store.openReader();
  ASSERT_TRUE(reader);
  const auto derived = [](const server::Store& s) { return *s.derived<QStringList>(kTally, [&s] { return readNow(s); }); };
  store.begin();
  store.put(tally(QStringLiteral("a"), QStringLiteral("{\"n\":1}")));
  store.commit();

  reader->begin();
  const QStringList before = readNow(*reader);  // the snapshot is taken here
  store.begin();
  store.put(tally(QStringLiteral("b"), QStringLiteral("{\"n\":2}")));
  store.commit();
  EXPECT_EQ(derived(*reader), before) << "inside its transaction, the reader answers from its snapshot";
  reader->commit();

  reader->begin();
  EXPECT_EQ(derived(*reader), readNow(*reader)) << "the next transaction sees the commit";
  EXPECT_EQ(readNow(*reader).size(), 2);
  reader->commit();
}

}  // namespace
}  // namespace qvtest
