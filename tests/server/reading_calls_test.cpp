// The calls that only read: whichever connection runs them (the readers' own, or the writer's for a
// database in memory), a statement that would change the database fails instead of running, and a sweep
// of every such route over a small world leaves every table as it was.

#include "tests/server/server_fixture.h"

#include "server/local/call_error.h"
#include "platform/core/uuid.h"
#include "platform/json/json.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <functional>

// A namespace of its own: the test files of this folder build as one unit.
namespace qvtest::reading_calls {
namespace {

using namespace qv;

// Every row of every table, as sorted text: whatever a call changed shows as a difference.
QStringList contentsOf(server::Store& store) {
  QStringList tables;
  QSqlQuery names = store.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
  while (names.next()) tables << names.value(0).toString();
  QStringList out;
  for (const QString& table : tables) {
    // The names come from the schema itself.
    QSqlQuery rows = store.run(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
    while (rows.next()) {
      QStringList values{table};
      for (int i = 0; i < rows.record().count(); ++i) values << rows.value(i).toString();
      out << values.join(u'|');
    }
  }
  out.sort();
  return out;
}

server::StoredRecord noteRecord(const QString& id) {
  server::StoredRecord row;
  row.kind = QStringLiteral("Note");
  row.id = id;
  row.parent = QStringLiteral("project-1");
  row.project = QStringLiteral("project-1");
  row.owner = QStringLiteral("author-1");
  row.body = QStringLiteral(R"({"__className__":"Note","id":"%1","name":"Tide tables"})").arg(id);
  return row;
}

// Each way the store changes the database, tried on a store that only reads: refused, nothing changed,
// and reading goes on.
void expectEveryWriteRefused(server::Store& store) {
  using Write = std::pair<const char*, std::function<void(server::Store&)>>;
  const std::vector<Write> writes{
      {"a record stored", [](server::Store& s) { s.put(noteRecord(QStringLiteral("note-2"))); }},
      {"a record changed", [](server::Store& s) { s.put(noteRecord(QStringLiteral("note-1"))); }},
      {"a record removed", [](server::Store& s) { s.remove(QStringLiteral("Note"), QStringLiteral("note-1")); }},
      {"a scene's text stored", [](server::Store& s) { s.putSceneText(QStringLiteral("scene-1"), QStringLiteral("Ebb"), {}); }},
      {"a scene's text removed", [](server::Store& s) { s.removeSceneText(QStringLiteral("scene-1")); }},
      {"a statement of its own", [](server::Store& s) { s.run(QStringLiteral("UPDATE records SET sort = sort + 1")); }},
      {"one with values", [](server::Store& s) {
         s.run(QStringLiteral("DELETE FROM records WHERE kind = ?"), {QStringLiteral("Note")});
       }},
      {"one in lower case after blanks", [](server::Store& s) { s.run(QStringLiteral("  \n insert into schema_version values (9)")); }},
      {"a pragma that sets", [](server::Store& s) { s.run(QStringLiteral("PRAGMA user_version = 7")); }},
      {"a pragma that acts", [](server::Store& s) { s.run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); }},
  };
  for (const auto& [what, write] : writes) {
    SCOPED_TRACE(what);
    EXPECT_THROW(write(store), server::ReadOnlyBreach);
  }
  EXPECT_TRUE(store.record(QStringLiteral("Note"), QStringLiteral("note-1")).has_value());
  EXPECT_EQ(store.sceneText(QStringLiteral("scene-1"))->content, QStringLiteral("Flood"));
  EXPECT_EQ(store.integrityCheck(), QStringLiteral("ok"));
  QSqlQuery version = store.run(QStringLiteral("PRAGMA user_version"));
  ASSERT_TRUE(version.next());
  EXPECT_EQ(version.value(0).toInt(), 0);
}

void storeTheWorld(server::Store& store) {
  store.put(noteRecord(QStringLiteral("note-1")));
  store.putSceneText(QStringLiteral("scene-1"), QStringLiteral("Flood"), QStringLiteral("2026-01-01T00:00:00Z"));
}

TEST(ReadsOnly, TheWriterRefusesEveryChangeWhileACallOnlyReadsAndWritesAgainAfter) {
  server::Store store(QString{});
  storeTheWorld(store);
  store.begin();
  store.setReadsOnly(true);
  expectEveryWriteRefused(store);
  // A transaction that only read still ends, and may be marked and undone in the meantime.
  store.mark();
  store.undoToMark();
  store.setReadsOnly(false);
  store.commit();
  store.put(noteRecord(QStringLiteral("note-2")));
  EXPECT_TRUE(store.record(QStringLiteral("Note"), QStringLiteral("note-2")).has_value());
}

TEST(ReadsOnly, AReaderOfAFileNeverWrites) {
  QTemporaryDir folder;
  server::Store writer(folder.filePath(QStringLiteral("studio.sqlite")));
  storeTheWorld(writer);
  const std::unique_ptr<server::Store> reader = writer.openReader();
  ASSERT_TRUE(reader);
  reader->setReadsOnly(false);
  EXPECT_TRUE(reader->readsOnly()) << "a reader cannot be told to write";
  reader->begin();
  expectEveryWriteRefused(*reader);
  reader->commit();
}

enum class Kept { inMemory, inAFile };

struct DataFolder {
  QTemporaryDir folder;
};

server::LocalServerOptions optionsFor(Kept kept, const QTemporaryDir& folder) {
  server::LocalServerOptions options = memoryServerOptions();
  if (kept == Kept::inAFile) options.databasePath = folder.filePath(QStringLiteral("studio.sqlite"));
  return options;
}

class ReadingCalls : private DataFolder, public LocalServerTest, public ::testing::WithParamInterface<Kept> {
 protected:
  ReadingCalls() : LocalServerTest(optionsFor(GetParam(), folder)) {}
};

// Every route registered as one that only reads, asked by the server's first author (who moderates and
// administers, so the staff's reads run too) with arguments naming what a small world holds: none fails
// as the server's fault, and no table changes. A write added to such a route fails it here.
TEST_P(ReadingCalls, EveryRouteThatOnlyReadsLeavesTheDatabaseAsItWas) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  signUp(QStringLiteral("bram@example.test"));
  const Project project = projectWithBook(*ada);
  const Book& book = project.books->front();
  const Draft& draft = book.drafts->front();
  const Chapter& chapter = draft.chapters->front();
  const Scene& scene = chapter.scenes->front();
  await(ada->client->projects.saveSceneContent(scene.id, QStringLiteral(R"([{"insert":"Low water\n"}])"), 2, 2, 9));
  const QByteArray signedIn = "Bearer " + ada->keys->current()->token.toUtf8();
  const QString me = ada->profile.id.toString();
  const auto made = [&](const char* endpoint, const QByteArray& body) {
    const server::HttpReply reply = server.call(QString::fromLatin1(endpoint), body, signedIn);
    EXPECT_EQ(reply.status, 200) << endpoint << ": " << reply.body.constData();
    const Json answer = parseJson(reply.body);
    return answer.is_object() ? jsonToQString(answer.value("id", std::string())) : QString();
  };
  const QString team = made("team", R"({"method":"createTeam","name":"Lantern Guild"})");
  const QString post = made("discussion", QStringLiteral(R"({"method":"createPost","authorId":"%1","title":"Tide charts",)"
                                                         R"("body":"Which tables do you keep?","tags":["craft"]})")
                                              .arg(me)
                                              .toUtf8());
  made("discussion", QStringLiteral(R"({"method":"approvePost","moderatorId":"%1","postId":"%2"})").arg(me, post).toUtf8());

  Json args = Json::object();
  for (const auto& [key, value] : std::vector<std::pair<const char*, QString>>{
           {"projectId", project.id.toString()}, {"bookId", book.id.toString()}, {"draftId", draft.id.toString()},
           {"chapterId", chapter.id.toString()}, {"sceneId", scene.id.toString()}, {"teamId", team},
           {"postId", post}, {"authorId", me}, {"authorProfileId", me}, {"profileId", me}, {"moderatorId", me},
           {"authUserId", ada->profile.authUserId.toString()}, {"documentId", Uuid::mint().toString()},
           {"query", QStringLiteral("a")}}) {
    args[key] = value.toStdString();
  }
  args["limit"] = 10;
  args["includeArchived"] = true;

  struct Asked {
    QString route;
    server::HttpReply reply;
    bool answered = false;
  };
  std::vector<std::shared_ptr<Asked>> asked;
  server.router().forEach([&](const QString& endpoint, const QString& method, const server::Router::Route& route) {
    if (route.onlyReads) asked.push_back(std::make_shared<Asked>(Asked{endpoint + u'.' + method, {}, false}));
  });
  ASSERT_FALSE(asked.empty());
  const QStringList before = contentsOf(server.store());
  for (const auto& call : asked) {
    Json body = args;
    body["method"] = call->route.section(u'.', -1).toStdString();
    server.callThen(call->route.section(u'.', 0, -2), dumpJson(body), signedIn, [call](server::HttpReply reply) {
      call->reply = std::move(reply);
      call->answered = true;
    });
  }
  ASSERT_TRUE(pumpUntil([&] { return std::all_of(asked.begin(), asked.end(), [](const auto& c) { return c->answered; }); }));
  QStringList failed;
  for (const auto& call : asked) {
    if (call->reply.status >= 500) failed << call->route + u' ' + QString::fromUtf8(call->reply.body);
  }
  EXPECT_EQ(failed, QStringList{});
  EXPECT_EQ(contentsOf(server.store()), before);
}

INSTANTIATE_TEST_SUITE_P(Stores, ReadingCalls, ::testing::Values(Kept::inMemory, Kept::inAFile),
                         [](const ::testing::TestParamInfo<Kept>& info) {
                           return info.param == Kept::inMemory ? std::string("InMemory") : std::string("InAFile");
                         });

}  // namespace
}  // namespace qvtest::reading_calls
