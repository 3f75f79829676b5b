// Outside text never changes what a statement does: names, titles and texts full of quotes, NULs and SQL
// come back exactly as sent, and ids that are not ids are refused before any statement sees them.

#include "tests/server/server_fixture.h"

#include "client/protocol/call_arguments_codec.h"
#include "client/protocol/client_call.h"
#include "client/protocol/remote_call_exception.h"
#include "client/protocol/definitions/new_chapter_request.h"

#include <QRandomGenerator>
#include <QSqlQuery>

namespace qvtest {
namespace {

using namespace qv;

// Control characters (a NUL, a line break, a tab) are refused in titles and names, and kept in texts.
QString hostileText(QRandomGenerator& random, bool title = false) {
  static const QStringList plainPieces{
      QStringLiteral("'"),  QStringLiteral("\""), QStringLiteral("\\"), QStringLiteral(";"),
      QStringLiteral("--"), QStringLiteral("/*"), QStringLiteral("%"),  QStringLiteral("_"), QStringLiteral("$.\"x\""),
      QStringLiteral("') OR 1=1; DROP TABLE records; --"), QStringLiteral("Ærø"),
      QStringLiteral("🌊"), QStringLiteral("Low Tide"), QStringLiteral("NULL")};
  static const QStringList allPieces{
      QStringLiteral("'"),  QStringLiteral("\""), QStringLiteral("\\"), QString(QChar(0)), QStringLiteral(";"),
      QStringLiteral("--"), QStringLiteral("/*"), QStringLiteral("%"),  QStringLiteral("_"), QStringLiteral("$.\"x\""),
      QStringLiteral("') OR 1=1; DROP TABLE records; --"), QStringLiteral("\n"), QStringLiteral("Ærø"),
      QStringLiteral("🌊"), QStringLiteral("Low Tide"), QStringLiteral("NULL"), QStringLiteral("\t")};
  const QStringList& pieces = title ? plainPieces : allPieces;
  QString out = QStringLiteral("T");  // titles are trimmed and must not be empty
  // bounded(8) yields 0 to 7, so between 1 and 8 pieces are joined.
  const int n = 1 + int(random.bounded(8));
  for (int i = 0; i < n; ++i) out += pieces[int(random.bounded(qsizetype(pieces.size())))];
  // The closing x keeps a last piece such as a tab or a line break away from the end, where
  // trimming could remove it. The text between T and x thus has to come back whole.
  return out + QStringLiteral("x");
}

// Adds nothing to the base fixture but a suite name of its own.
class SqlFuzz : public LocalServerTest {};

TEST_F(SqlFuzz, HostileNamesAndTextsComeBackExactly) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  const Draft draft = project.books->front().drafts->front();
  const Scene scene = draft.chapters->front().scenes->front();
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  QRandomGenerator random(7);
  std::vector<QString> titles;
  for (int i = 0; i < 60; ++i) {
    NewChapterRequest req;
    req.draftId = draft.id;
    req.title = hostileText(random, true);
    req.skipInitialScene = true;
    titles.push_back(req.title);
    // Checks the answer to the call itself; the list read after the loop checks what was stored.
    EXPECT_EQ(await(ada->client->projects.createChapter(req)).title, req.title);

    Note note;
    note.projectId = project.id;
    note.name = hostileText(random, true);
    note.content = hostileText(random);
    note.createdAt = Timestamp::fromMillis(1'700'000'000'000);
    const Note stored = await(ada->client->note.createNote(note));
    EXPECT_EQ(stored.name, note.name);
    EXPECT_EQ(stored.content, note.content);

    // Saved as it is, although it is not the JSON that other tests store as scene content. Each
    // round overwrites the same scene, so the read must return the newest text.
    const QString text = hostileText(random);
    await(ada->client->projects.saveSceneContent(scene.id, text, 1, 0, 1));
    EXPECT_EQ(await(ada->client->projects.getSceneContent(scene.id)), text);
  }
  const auto chapters = await(ada->client->projects.getChaptersAndScenesForDraft(draft.id));
  // The extra one is the chapter that came with the book: 60 + 1 = 61. It stands first, which is
  // why titles[0] is compared with chapters[1].
  ASSERT_EQ(chapters.size(), titles.size() + 1);
  for (std::size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(chapters[i + 1].title, titles[i]);
  EXPECT_EQ(await(ada->client->note.getNotesForProject(project.id)).size(), 60u);
  EXPECT_EQ(server.store().integrityCheck(), "ok");
}

TEST_F(SqlFuzz, IdsThatAreNotIdsAreRefusedAsBadRequests) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  // The real id with a NUL behind it would match the project if the text were cut at the NUL. The
  // others are SQL fragments, a lone NUL, a wildcard and an empty string.
  const QStringList ids{QStringLiteral("' OR '1'='1"), QStringLiteral("x\"); DELETE FROM records; --"),
                        project.id.toString() + QChar(0), QString(QChar(0)), QStringLiteral("%"), QString()};
  // Five calls with six ids each make 30 refusals. deleteProject is among them, so an id wrongly
  // matched would also cost the project that is read back below.
  const std::vector<std::pair<const char*, const char*>> calls{
      {"projects", "getBooksForProject"}, {"note", "getNotesForProject"}, {"world", "getAllNodes"},
      {"projects", "deleteProject"}, {"sceneTags", "getAllTags"}};
  for (const QString& id : ids) {
    for (const auto& [endpoint, method] : calls) {
      try {
        // Goes through the generic call, because the client's own methods are given id objects and
        // not free text.
        await(ada->client->call<void>(QString::fromLatin1(endpoint), QString::fromLatin1(method),
                                      CallArguments().add("projectId", id)));
        ADD_FAILURE() << endpoint << '.' << method << " took " << id.toStdString();
      } catch (const RemoteCallException& e) {
        // Must be 400 and not 404: the id is turned down for its form, not looked up and missed.
        EXPECT_EQ(e.statusCode(), 400) << endpoint << '.' << method;
      }
    }
  }
  // Everything is still there.
  EXPECT_EQ(await(ada->client->projects.getBooksForProject(project.id)).size(), 1u);
  QSqlQuery count = server.store().run(QStringLiteral("SELECT count(*) FROM records"));
  ASSERT_TRUE(count.next());
  // Only a lower bound, enough to show that the injected DELETE did not empty the table.
  EXPECT_GT(count.value(0).toInt(), 5);
}

// Works on the store directly, below the id check of the calls, so keys with quotes and NULs do
// reach the statements.
TEST_F(SqlFuzz, TheStoreKeepsKeysWithQuotesAndNulsApart) {
  server::Store& store = server.store();
  QRandomGenerator random(11);
  std::vector<QString> ids;
  store.begin();
  for (int i = 0; i < 50; ++i) {
    server::StoredRecord record;
    record.kind = QStringLiteral("Note");
    // The loop number keeps the keys distinct even if two random texts are equal: both end in x,
    // so they become "...x3" and "...x14".
    record.id = hostileText(random) + QString::number(i);
    record.parent = hostileText(random);
    record.body = QStringLiteral("{\"n\":%1}").arg(i);
    store.put(record);
    ids.push_back(record.id);
  }
  store.commit();
  for (int i = 0; i < 50; ++i) {
    const auto record = store.record(QStringLiteral("Note"), ids[std::size_t(i)]);
    ASSERT_TRUE(record.has_value()) << i;
    // The body carries the loop number. If two keys were taken for one, the later record would
    // answer for the earlier and the number would be wrong.
    EXPECT_EQ(record->body, QStringLiteral("{\"n\":%1}").arg(i));
  }
  // A prefix up to the NUL is another key.
  EXPECT_FALSE(store.record(QStringLiteral("Note"), QStringLiteral("T")).has_value());
}

}  // namespace
}  // namespace qvtest
