// The manuscript tree through the studio's own client: what an author does first, with the orders,
// counts and cascades the tree keeps.

#include "tests/server/server_fixture.h"

#include "client/protocol/record_codec.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/json/json.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/definitions/new_draft_request.h"
#include "client/protocol/definitions/new_scene_request.h"
#include "client/protocol/definitions/update_project_request.h"
#include "client/protocol/definitions/illustration_generation_result.h"

#include <QSqlQuery>

namespace qvtest {
namespace {

using namespace qv;

QStringList titles(const std::vector<Chapter>& chapters) {
  QStringList out;
  for (const Chapter& c : chapters) {
    QStringList scenes;
    for (const Scene& s : c.scenes.value_or(std::vector<Scene>{})) scenes << QStringLiteral("%1.%2").arg(s.sceneNumber).arg(s.title);
    out << QStringLiteral("%1:%2[%3]").arg(c.chapterNumber).arg(c.title, scenes.join(u' '));
  }
  return out;
}

class ManuscriptCalls : public LocalServerTest {};

TEST_F(ManuscriptCalls, ANewBookIsReadyToWriteAndTheTextComesBackWithItsCounts) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  ASSERT_EQ(project.books->size(), 1u);
  const Draft& draft = project.books->front().drafts->front();
  EXPECT_TRUE(draft.isActive);
  ASSERT_EQ(titles(*draft.chapters), QStringList{QStringLiteral("1:Chapter 1[1.Scene 1]")});
  const Scene scene = draft.chapters->front().scenes->front();

  EXPECT_FALSE(await(ada->client->projects.getSceneContent(scene.id)).has_value());
  const QString text = QStringLiteral(R"([{"insert":"The ferry left at dawn.\n"}])");
  const auto savedAt = await(ada->client->projects.saveSceneContent(scene.id, text, 5, 5, 24));
  ASSERT_TRUE(savedAt.has_value());
  EXPECT_EQ(await(ada->client->projects.getSceneContent(scene.id)), text);
  const auto stamp = await(ada->client->projects.getSceneLastUpdated(scene.id));
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(Timestamp::parseIso(*stamp), *savedAt);

  // Words roll up into the chapter, the draft, the project and the day's goal.
  const auto chapters = await(ada->client->projects.getChaptersAndScenesForDraft(draft.id));
  EXPECT_EQ(chapters.front().wordCount, 5);
  EXPECT_EQ(await(ada->client->projects.getDraftsForBook(project.books->front().id)).front().wordCount, 5);
  EXPECT_EQ(await(ada->client->projects.getProjectWordCount(project.id)).first, 5);
  await(ada->client->projects.saveSceneContent(scene.id, text, 9, 4, 40));
  const auto goal = await(ada->client->projects.getTodaysWordGoal(ada->profile.id));
  ASSERT_TRUE(goal.has_value());
  EXPECT_EQ(goal->currentWordCount, 9);

  // The tree goes out exactly as the record codec writes a project.
  NewChapterRequest more;
  more.draftId = draft.id;
  more.title = QStringLiteral("Low Tide");
  await(ada->client->projects.createChapter(more));
  await(ada->client->bookPart.createPart(draft.id, QStringLiteral("Part One")));
  const QByteArray body = QByteArrayLiteral(R"({"profileId":")") + ada->profile.id.toString().toUtf8() +
                          QByteArrayLiteral(R"(","method":"getAuthorCurrentProject"})");
  const auto reply = server.call(QStringLiteral("projects"), body, "Bearer " + ada->keys->current()->token.toUtf8());
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, dumpJson(toJson(fromJson<Project>(parseJson(reply.body)))));
}

// A draft's chapters go out as their stored text with the scenes appended: the text must be the record
// codec's own, the counts must follow every save, and a stored chapter that holds a scene list already
// must get it replaced, never a second one.
TEST_F(ManuscriptCalls, ChaptersGoOutAsTheCodecWritesThemWithCountsThatFollowEverySave) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  auto& projects = ada->client->projects;
  const Draft& draft = project.books->front().drafts->front();
  const Scene first = draft.chapters->front().scenes->front();
  NewChapterRequest more;
  more.draftId = draft.id;
  more.title = QStringLiteral("Low Tide");
  const Chapter second = await(projects.createChapter(more));
  NewSceneRequest scene;
  scene.chapterId = second.id;
  scene.name = QStringLiteral("Crossing by Night");
  const Scene crossing = *await(projects.createScene(scene));
  NewChapterRequest empty;
  empty.draftId = draft.id;
  empty.title = QStringLiteral("Slack Water");
  empty.skipInitialScene = true;
  await(projects.createChapter(empty));

  const QString text = QStringLiteral(R"([{"insert":"Gulls over the slipway.\n"}])");
  struct Save {
    Uuid scene;
    qint64 words, characters;
    qint64 chapter0, chapter1, draftWords, draftCharacters;
  };
  // The third save keeps its counts, so nothing above the scene changes.
  const std::vector<Save> saves{{first.id, 4, 22, 4, 0, 4, 22},
                                {crossing.id, 7, 40, 4, 7, 11, 62},
                                {crossing.id, 7, 40, 4, 7, 11, 62},
                                {first.id, 0, 0, 0, 7, 7, 40}};
  for (const Save& save : saves) {
    await(projects.saveSceneContent(save.scene, text, save.words, 0, save.characters));
    const auto chapters = await(projects.getChaptersAndScenesForDraft(draft.id));
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[0].wordCount, save.chapter0);
    EXPECT_EQ(chapters[1].wordCount, save.chapter1);
    EXPECT_EQ(chapters[2].wordCount, 0);
    ASSERT_TRUE(chapters[2].scenes.has_value());
    EXPECT_TRUE(chapters[2].scenes->empty());
    const Draft counted = await(projects.getDraftsForBook(project.books->front().id)).front();
    EXPECT_EQ(counted.wordCount, save.draftWords);
    EXPECT_EQ(counted.characterCount, save.draftCharacters);
  }

  const QByteArray authorization = "Bearer " + ada->keys->current()->token.toUtf8();
  const QByteArray body = QByteArrayLiteral(R"({"draftId":")") + draft.id.toString().toUtf8() +
                          QByteArrayLiteral(R"(","method":"getChaptersAndScenesForDraft"})");
  auto reply = server.call(QStringLiteral("projects"), body, authorization);
  ASSERT_EQ(reply.status, 200);
  const Json sent = parseJson(reply.body);
  ASSERT_EQ(sent.size(), 3u);
  for (const Json& chapter : sent) EXPECT_EQ(dumpJson(chapter), dumpJson(toJson(fromJson<Chapter>(chapter))));

  // A chapter stored with a list of its own (an empty one) gets the scenes in its place.
  auto stored = *server.store().record(QStringLiteral("Chapter"), second.id.toString());
  Json withList = stored.json();
  withList["scenes"] = Json::array();
  stored.body = QString::fromUtf8(dumpJson(withList));
  server.store().put(stored);
  reply = server.call(QStringLiteral("projects"), body, authorization);
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body.count(QByteArrayLiteral("\"scenes\":")), 3);
  const Json replaced = parseJson(reply.body);
  ASSERT_EQ(replaced.size(), 3u);
  const Chapter lowTide = fromJson<Chapter>(replaced[1]);
  ASSERT_EQ(lowTide.scenes->size(), 2u);
  EXPECT_EQ(lowTide.scenes->at(1).id, crossing.id);
}

TEST_F(ManuscriptCalls, ChaptersAndScenesKeepTheirOrderThroughCreatesMovesAndDeletes) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  const Draft draft = project.books->front().drafts->front();
  auto& projects = ada->client->projects;
  for (const char* title : {"Low Tide", "The Lantern", "Salt"}) {
    NewChapterRequest req;
    req.draftId = draft.id;
    req.title = QString::fromLatin1(title);
    req.skipInitialScene = QLatin1String(title) == QLatin1String("Salt");
    await(projects.createChapter(req));
  }
  auto chapters = await(projects.getChaptersAndScenesForDraft(draft.id));
  ASSERT_EQ(titles(chapters), (QStringList{"1:Chapter 1[1.Scene 1]", "2:Low Tide[1.Scene 1]", "3:The Lantern[1.Scene 1]",
                                           "4:Salt[]"}));
  NewSceneRequest scene;
  scene.chapterId = chapters[1].id;
  scene.name = QStringLiteral("Night Crossing");
  const Scene crossing = *await(projects.createScene(scene));
  const auto moved = await(projects.reorderScene(crossing.id, true));
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].title, "Night Crossing");
  EXPECT_EQ(moved[0].sortOrder, 0);
  // Moving the first scene up changes nothing.
  EXPECT_EQ(await(projects.reorderScene(crossing.id, true))[0].id, crossing.id);

  await(projects.deleteChapter(chapters[0].id));
  chapters = await(projects.getChaptersAndScenesForDraft(draft.id));
  EXPECT_EQ(titles(chapters), (QStringList{"1:Low Tide[1.Night Crossing 2.Scene 1]", "2:The Lantern[1.Scene 1]", "3:Salt[]"}));
  for (std::size_t i = 0; i < chapters.size(); ++i) EXPECT_EQ(chapters[i].sortOrder, qint64(i));
  // The deleted chapter's scenes went with it.
  EXPECT_THROW(await(projects.getSceneContent(project.books->front().drafts->front().chapters->front().scenes->front().id)),
               RemoteCallException);

  await(projects.renameScene(crossing.id, QStringLiteral("Crossing by Night")));
  await(projects.updateSceneSynopsis(crossing.id, QStringLiteral("Mara rows alone."), std::nullopt));
  const auto updated = await(projects.updateSceneSynopsis(crossing.id, std::nullopt, QStringLiteral("revised")));
  ASSERT_TRUE(updated.has_value());
  EXPECT_EQ(updated->title, "Crossing by Night");
  EXPECT_EQ(updated->summary, "Mara rows alone.");  // a field sent as null stays
  EXPECT_EQ(updated->status, "revised");
  await(projects.deleteScene(moved[1].id));
  EXPECT_EQ(titles(await(projects.getChaptersAndScenesForDraft(draft.id)))[0], "1:Low Tide[1.Crossing by Night]");
}

TEST_F(ManuscriptCalls, DraftsCopyTheirTextAndOneStaysActive) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  const Book book = project.books->front();
  const Draft first = book.drafts->front();
  const Scene scene = first.chapters->front().scenes->front();
  auto& projects = ada->client->projects;
  await(projects.saveSceneContent(scene.id, QStringLiteral(R"([{"insert":"Ink\n"}])"), 1, 1, 3));

  NewDraftRequest copy;
  copy.bookId = book.id;
  copy.name = QStringLiteral("Second Pass");
  copy.sourceDraftId = first.id;
  const Draft second = await(projects.createDraft(copy));
  EXPECT_FALSE(second.isActive);
  EXPECT_EQ(second.baseDraftId, first.id);
  EXPECT_EQ(second.wordCount, 1);
  const auto copied = await(projects.getChaptersAndScenesForDraft(second.id));
  ASSERT_EQ(titles(copied), QStringList{"1:Chapter 1[1.Scene 1]"});
  const Scene copiedScene = copied.front().scenes->front();
  EXPECT_NE(copiedScene.id, scene.id);
  EXPECT_EQ(await(projects.getSceneContent(copiedScene.id)), QStringLiteral(R"([{"insert":"Ink\n"}])"));

  NewDraftRequest empty;
  empty.bookId = book.id;
  empty.name = QStringLiteral("Blank");
  empty.skipInitialContent = true;
  const Draft blank = await(projects.createDraft(empty));
  EXPECT_TRUE(await(projects.getChaptersAndScenesForDraft(blank.id)).empty());

  await(projects.setDraftActive(second.id));
  auto active = [&] {
    QStringList names;
    for (const Draft& d : await(projects.getDraftsForBook(book.id))) {
      if (d.isActive) names << d.name;
    }
    return names;
  };
  EXPECT_EQ(active(), QStringList{"Second Pass"});
  await(projects.deleteDraft(second.id));
  EXPECT_EQ(active(), QStringList{"First Draft"});
}

TEST_F(ManuscriptCalls, PartsHoldChaptersUntilTheyGo) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  const Draft draft = project.books->front().drafts->front();
  const Chapter chapter = draft.chapters->front();
  const BookPart one = await(ada->client->bookPart.createPart(draft.id, QStringLiteral("Part One")));
  const BookPart two = await(ada->client->bookPart.createPart(draft.id, QStringLiteral("Part Two")));
  EXPECT_EQ(await(ada->client->bookPart.assignChapterToPart(chapter.id, one.id)).partId, one.id);
  await(ada->client->bookPart.reorderParts({two.id, one.id}));
  await(ada->client->bookPart.renamePart(one.id, QStringLiteral("The Shore"), QStringLiteral("Before")));
  await(ada->client->bookPart.deletePart(one.id));
  const Project tree = *await(ada->client->projects.getAuthorCurrentProject(ada->profile.id));
  const Draft& after = tree.books->front().drafts->front();
  ASSERT_EQ(after.parts->size(), 1u);
  EXPECT_EQ(after.parts->front().title, "Part Two");
  EXPECT_EQ(after.parts->front().sortOrder, 0);
  EXPECT_FALSE(after.chapters->front().partId.has_value());
}

TEST_F(ManuscriptCalls, BooksAndProjectsGoWithEverythingInThem) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  auto& projects = ada->client->projects;
  NewBookRequest second;
  second.project = project;
  second.title = QStringLiteral("Orchard Keepers");
  second.skipInitialDraft = true;
  const Book orchard = await(projects.createBook(second));
  EXPECT_EQ(orchard.sortOrder, 1);
  EXPECT_TRUE(await(projects.getDraftsForBook(orchard.id)).empty());
  await(projects.renameBook(orchard.id, QStringLiteral("The Orchard Keepers")));
  await(projects.deleteBook(project.books->front().id));
  const auto books = await(projects.getBooksForProject(project.id));
  ASSERT_EQ(books.size(), 1u);
  EXPECT_EQ(books.front().title, "The Orchard Keepers");
  EXPECT_EQ(books.front().sortOrder, 0);

  EXPECT_TRUE(await(projects.togglePinProject(project.id))->isPinned);
  UpdateProjectRequest rename;
  rename.projectId = project.id;
  rename.name = QStringLiteral("Vennick Road");
  EXPECT_EQ(await(projects.updateProject(rename))->name, "Vennick Road");
  await(projects.deleteProject(project.id));
  EXPECT_TRUE(await(projects.getProjectsForAuthor(ada->profile)).empty());
  EXPECT_FALSE(await(projects.getAuthorCurrentProject(ada->profile.id)).has_value());
  QSqlQuery count = server.store().run(QStringLiteral("SELECT count(*) FROM records WHERE project = ?"), {project.id.toString()});
  ASSERT_TRUE(count.next());
  EXPECT_EQ(count.value(0).toInt(), 0);
}

TEST_F(ManuscriptCalls, WorkThatCannotHappenHereSaysSoInPlainWords) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  try {
    await(ada->client->illustration.generate(project.id, QStringLiteral("a ferry"), QStringLiteral("1:1"), 1, {}, {}, {}));
    FAIL() << "generated an image";
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 400);
    EXPECT_EQ(e.message(), "Bad request: Image generation is not available on this server");
  }
}

}  // namespace
}  // namespace qvtest
