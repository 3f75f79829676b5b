/*
 * Covers the client's calls around a manuscript: projects, parts, scenes, comments, revisions and
 * covers. The table test fixes the request bodies, with nested records encoded beforehand by the
 * shared codec. The fixture test walks down one project from draft to chapter to scene, writing
 * through the client and reading the result from the server's store. A last test uses a FakeServer
 * to show how replies of the wrong shape are handled.
 */
#include "client/protocol/definitions/book_part.h"
#include "client/protocol/definitions/creative_progress_snapshot.h"
#include "client/protocol/definitions/creative_target.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"
#include "tests/client/protocol/remote/endpoint_wire.h"
#include "tests/server/server_fixture.h"
#include "client/protocol/definitions/scene_comment.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/creative_revision.h"
#include "client/protocol/definitions/search_result.h"

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

TEST(ManuscriptEndpoints, SendTheirParametersInOrderWithConstantsAndNulls) {
  // Both records are built and encoded before the table, since the expected bodies splice in their
  // JSON. The lambdas capture them by reference, so they must outlive the expectRequests call.
  NewChapterRequest req{};
  req.draftId = id1();
  req.title = QStringLiteral("Chapter 3");
  CreativeTarget target{};
  // The project and the asset get different ids, so the two cannot be confused in the encoded
  // target.
  target.projectId = id1();
  target.assetType = CreativeAssetType::screenplay;
  target.assetId = id2();
  target.nodeType = CreativeNodeType::document;
  const QByteArray reqJson = dumpJson(toJson(req));
  const QByteArray targetJson = dumpJson(toJson(target));

  // updateSceneSynopsis appears twice, each time with the other argument missing, so a value
  // landing under the wrong key is noticed. A word count difference of 0 is still sent, as is a
  // moveUp of false: neither may be dropped as if it were absent. createRevision is given three
  // arguments, and the rest must go out as a kind of "manual" and three nulls.
  expectRequests({
      {"projects", "createChapter", [&](Client& c) { return sent(c.projects.createChapter(req)); },
       R"({"req":)" + reqJson + R"(,"method":"createChapter"})"},
      {"projects", "saveSceneContent",
       [](Client& c) { return sent(c.projects.saveSceneContent(id1(), "{\"ops\":[]}", 120, 0, 640)); },
       R"({"sceneId":")" QV_ID1 R"(","content":"{\"ops\":[]}","wordCount":120,"wordCountDiff":0,)"
       R"("characterCount":640,"method":"saveSceneContent"})"},
      {"projects", "updateSceneSynopsis",
       [](Client& c) { return sent(c.projects.updateSceneSynopsis(id1(), QStringLiteral("They meet."), {})); },
       R"({"sceneId":")" QV_ID1 R"(","summary":"They meet.","status":null,"method":"updateSceneSynopsis"})"},
      {"projects", "updateSceneSynopsis",
       [](Client& c) { return sent(c.projects.updateSceneSynopsis(id1(), {}, QStringLiteral("done"))); },
       R"({"sceneId":")" QV_ID1 R"(","summary":null,"status":"done","method":"updateSceneSynopsis"})"},
      {"projects", "renameScene", [](Client& c) { return sent(c.projects.renameScene(id1(), "Dawn")); },
       R"({"sceneId":")" QV_ID1 R"(","newName":"Dawn","method":"renameScene"})"},
      {"projects", "renameBook", [](Client& c) { return sent(c.projects.renameBook(id1(), "Dusk")); },
       R"({"bookId":")" QV_ID1 R"(","newTitle":"Dusk","method":"renameBook"})"},
      {"projects", "reorderScene", [](Client& c) { return sent(c.projects.reorderScene(id1(), false)); },
       R"({"sceneId":")" QV_ID1 R"(","moveUp":false,"method":"reorderScene"})"},
      {"bookPart", "assignChapterToPart", [](Client& c) { return sent(c.bookPart.assignChapterToPart(id1(), {})); },
       R"({"chapterId":")" QV_ID1 R"(","partId":null,"method":"assignChapterToPart"})"},
      {"bookPart", "reorderParts",
       [](Client& c) {
         // The order of the ids is the whole point of this request, so id2 is placed before id1
         // and the array must keep it that way.
         return sent(c.bookPart.reorderParts({id2(), id1()}));
       },
       R"({"orderedPartIds":[")" QV_ID2 R"(",")" QV_ID1 R"("],"method":"reorderParts"})"},
      {"comment", "replyToComment",
       [](Client& c) { return sent(c.comment.replyToComment(id1(), "Agreed", id2(), {})); },
       R"({"parentId":")" QV_ID1 R"(","body":"Agreed","authorProfileId":")" QV_ID2
       R"(","authorPenName":null,"method":"replyToComment"})"},
      {"bookFormat", "getPublicFormats", [](Client& c) { return sent(c.bookFormat.getPublicFormats({})); },
       R"({"query":null,"method":"getPublicFormats"})"},
      {"search", "search", [](Client& c) { return sent(c.search.search(id1(), "harbour")); },
       R"({"authorId":")" QV_ID1 R"(","query":"harbour","method":"search"})"},
      {"creativeProgress", "updateCreativeProgressTargets",
       [](Client& c) {
         // The empty argument between the word target and the unit kind is the unit target, which
         // goes out as null while the kind beside it is still sent.
         return sent(c.creativeProgress.updateCreativeProgressTargets(CreativeDocumentType::comicBook, id1(), 30000, {},
                                                                      CreativeUnitKind::panels));
       },
       R"({"documentType":"comicBook","documentId":")" QV_ID1
       R"(","wordTarget":30000,"unitTarget":null,"unitKind":"panels","method":"updateCreativeProgressTargets"})"},
      {"creativeReview", "createRevision",
       [&](Client& c) { return sent(c.creativeReview.createRevision(target, "Manual snapshot", "[]")); },
       R"({"target":)" + targetJson +
           R"(,"title":"Manual snapshot","payload":"[]","kind":"manual","summary":null,"notes":null,)"
           R"("expectedRevisionToken":null,"method":"createRevision"})"},
      {"coverComposition", "saveProseCover",
       [](Client& c) {
         // A time given without milliseconds is sent with them: 10:00:00Z becomes 10:00:00.000Z.
         // Whole sizes keep their decimal, as in 432.0. The front image is two bytes, 0x89 and
         // 'P', sent as [137,80]. The back image is present but empty and gives [], whereas the
         // next row passes no image and gives null; the two must stay distinct.
         return sent(c.coverComposition.saveProseCover(id1(), QStringLiteral("{\"v\":1}"),
                                                       Timestamp::parseIso(QStringView(u"2026-03-01T10:00:00Z")), 432.0,
                                                       648.5, QByteArray("\x89P", 2), QByteArray()));
       },
       R"({"bookId":")" QV_ID1 R"(","printCoverJson":"{\"v\":1}","expectedUpdatedAt":"2026-03-01T10:00:00.000Z",)"
       R"("trimWidthPt":432.0,"trimHeightPt":648.5,"frontPng":[137,80],"backPng":[],"method":"saveProseCover"})"},
      {"coverComposition", "saveProseCover",
       [](Client& c) { return sent(c.coverComposition.saveProseCover(id1(), {}, {}, 432.0, 648.0, {}, {})); },
       R"({"bookId":")" QV_ID1 R"(","printCoverJson":null,"expectedUpdatedAt":null,"trimWidthPt":432.0,)"
       R"("trimHeightPt":648.0,"frontPng":null,"backPng":null,"method":"saveProseCover"})"},
  });
}

// What the server answers, decoded, is what it stored.
class ManuscriptAnswers : public LocalServerTest {};

TEST_F(ManuscriptAnswers, EachKindOfResultDecodesAsTheServerStoredIt) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // Has to run before projectWithBook, while the author has no project, so that the empty result
  // is seen.
  EXPECT_FALSE(await(ada->client->projects.getAuthorCurrentProject(ada->profile.id)).has_value())
      << "a new author has no current project";
  const Project project = projectWithBook(*ada);
  // The project comes back as a tree with its books and drafts filled in, so the draft's id is at
  // hand without another call.
  const Draft draft = project.books->front().drafts->front();

  const BookPart part = await(ada->client->bookPart.createPart(draft.id, "Part One"));
  const auto storedPart = server.store().record(QStringLiteral("BookPart"), part.id.toString());
  ASSERT_TRUE(storedPart.has_value());
  // Compares the whole record as JSON, so the id and the times set by the server are covered as
  // well.
  EXPECT_EQ(toJson(part), storedPart->json());

  const auto chapters = await(ada->client->projects.getChaptersAndScenesForDraft(draft.id));
  const auto storedChapters = server.store().children(QStringLiteral("Chapter"), draft.id.toString());
  // The helper's project is expected to hold one chapter with one scene. Both lists are checked
  // before their first elements are used.
  ASSERT_EQ(chapters.size(), 1u);
  ASSERT_EQ(storedChapters.size(), 1u);
  EXPECT_EQ(chapters[0].id.toString(), storedChapters[0].id);
  // The scenes are an optional list: it must be present, not merely empty, because the scene taken
  // from it serves the rest of the test.
  ASSERT_TRUE(chapters[0].scenes.has_value());
  ASSERT_EQ(chapters[0].scenes->size(), 1u);
  const Scene scene = chapters[0].scenes->front();
  EXPECT_EQ(scene.chapterId, chapters[0].id);

  // In this raw string, \n stays a backslash and an n, which is the JSON escape for a line break.
  // The content is later compared as text, so it must come back character for character.
  const QString content = QStringLiteral(R"([{"insert":"The ferry left at dawn.\n"}])");
  // The numbers fit the text: "The ferry left at dawn." has 5 words and 23 characters, and the
  // line break makes 24. The scene was not written to before in this test, so the difference is 5
  // as well.
  const auto savedAt = await(ada->client->projects.saveSceneContent(scene.id, content, 5, 5, 24));
  ASSERT_TRUE(savedAt.has_value());
  // A scene's text is read with sceneText and not with record, and carries its own time of change,
  // which the next checks use.
  const auto storedText = server.store().sceneText(scene.id.toString());
  ASSERT_TRUE(storedText.has_value());
  EXPECT_EQ(storedText->content, content);
  // The save returns a decoded time, so the stored text is parsed before comparing.
  // getSceneLastUpdated below gives the time as text and is compared without parsing.
  EXPECT_EQ(*savedAt, Timestamp::parseIso(QStringView(storedText->updatedAt)));
  EXPECT_EQ(await(ada->client->projects.getSceneContent(scene.id)), content);
  EXPECT_EQ(await(ada->client->projects.getSceneLastUpdated(scene.id)), storedText->updatedAt);
  // The parentheses round the pair are needed: without them the preprocessor would split the
  // macro's arguments at the comma inside the angle brackets. The 5 matches the word count saved
  // above.
  EXPECT_EQ(await(ada->client->projects.getProjectWordCount(project.id)), (std::pair<std::int64_t, std::int64_t>(5, 0)));

  SceneComment comment{};
  comment.sceneId = scene.id;
  comment.authorProfileId = ada->profile.id;
  comment.body = QStringLiteral("Too early for a ferry?");
  comment.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  const SceneComment made = await(ada->client->comment.createComment(comment));
  // Shows that the comment was really stored; without this, its absence after deleteComment would
  // prove nothing.
  ASSERT_TRUE(server.store().record(QStringLiteral("SceneComment"), made.id.toString()).has_value());
  EXPECT_TRUE(await(ada->client->comment.deleteComment(made.id)));
  EXPECT_FALSE(server.store().record(QStringLiteral("SceneComment"), made.id.toString()).has_value());

  // Left until the end, after the part has been compared with its stored record. Unlike
  // deleteComment, the call returns nothing, so the store is asked whether the part is gone.
  await(ada->client->bookPart.deletePart(part.id));
  EXPECT_FALSE(server.store().record(QStringLiteral("BookPart"), part.id.toString()).has_value());
}

// Replies the server never gives, injected by the double: a body that is no JSON where no result is
// expected, and a record of another class where one is.
TEST(ManuscriptEndpoints, AResultlessCallTakesAnyBodyAndAMismatchedRecordIsRefused) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  // If the client tried to parse the body of a call without a result, this reply would make the
  // deletion fail although the server had carried it out.
  server.expect("bookPart", "deletePart", Reply::json("not json"));
  EXPECT_NO_THROW(await(client.bookPart.deletePart(id1())));

  BookPart part{};
  part.draftId = id1();
  part.title = QStringLiteral("Part One");
  part.sortOrder = 0;
  part.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  // The body is valid JSON and a complete BookPart, so it is the decoding into the expected class
  // that has to refuse it. Accepting it would hand the caller a record with the wrong contents.
  server.expect("bookPart", "assignChapterToPart", Reply::json(dumpJson(toJson(part))));
  EXPECT_THROW(await(client.bookPart.assignChapterToPart(id1(), id2())), Error);
}

}  // namespace
}  // namespace qvtest
