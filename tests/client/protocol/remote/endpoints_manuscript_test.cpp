#include "client/protocol/definitions/book_part.h"
#include "client/protocol/definitions/creative_progress_snapshot.h"
#include "client/protocol/definitions/creative_target.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"
#include "tests/client/protocol/remote/endpoint_wire.h"
#include "client/protocol/definitions/creative_revision.h"
#include "client/protocol/definitions/search_result.h"

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

TEST(ManuscriptEndpoints, SendTheirParametersInOrderWithConstantsAndNulls) {
  NewChapterRequest req{};
  req.draftId = id1();
  req.title = QStringLiteral("Chapter 3");
  CreativeTarget target{};
  target.projectId = id1();
  target.assetType = CreativeAssetType::screenplay;
  target.assetId = id2();
  target.nodeType = CreativeNodeType::document;
  const QByteArray reqJson = dumpJson(toJson(req));
  const QByteArray targetJson = dumpJson(toJson(target));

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

TEST(ManuscriptEndpoints, DecodeEachKindOfResult) {
  FakeServer server;
  Client client(server.apiUrl().toString());

  BookPart part{};
  part.draftId = id1();
  part.title = QStringLiteral("Part One");
  part.sortOrder = 0;
  part.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  server.expect("bookPart", "createPart", Reply::json(dumpJson(toJson(part))));
  EXPECT_EQ(toJson(await(client.bookPart.createPart(id1(), "Part One"))), toJson(part));

  server.expect("projects", "getAuthorCurrentProject", Reply::json("null"));
  EXPECT_FALSE(await(client.projects.getAuthorCurrentProject(id1())).has_value());

  server.expect("projects", "getProjectWordCount", Reply::json(R"({"p":[1200,80000]})"));
  EXPECT_EQ(await(client.projects.getProjectWordCount(id1())), (std::pair<std::int64_t, std::int64_t>(1200, 80000)));

  server.expect("projects", "getChaptersAndScenesForDraft", Reply::json("[]"));
  EXPECT_TRUE(await(client.projects.getChaptersAndScenesForDraft(id1())).empty());

  server.expect("projects", "saveSceneContent", Reply::json(R"("2026-03-01T10:00:00.123456Z")"));
  const auto savedAt = await(client.projects.saveSceneContent(id1(), "{}", 0, 0, 0));
  ASSERT_TRUE(savedAt.has_value());
  EXPECT_EQ(savedAt->toIso(), "2026-03-01T10:00:00.123456Z");

  server.expect("projects", "getSceneContent", Reply::json("null"));
  EXPECT_FALSE(await(client.projects.getSceneContent(id1())).has_value());
  server.expect("projects", "getSceneLastUpdated", Reply::json(R"("2026-03-01 10:00:00.000")"));
  EXPECT_EQ(await(client.projects.getSceneLastUpdated(id1())), QStringLiteral("2026-03-01 10:00:00.000"));

  server.expect("comment", "deleteComment", Reply::json("true"));
  EXPECT_TRUE(await(client.comment.deleteComment(id1())));

  // A call without a result accepts any 200 body, also one that is no JSON.
  server.expect("bookPart", "deletePart", Reply::json("not json"));
  EXPECT_NO_THROW(await(client.bookPart.deletePart(id1())));

  // A record of another class is refused, not read as the expected one.
  server.expect("bookPart", "assignChapterToPart", Reply::json(dumpJson(toJson(part))));
  EXPECT_THROW(await(client.bookPart.assignChapterToPart(id1(), id2())), Error);
}

}  // namespace
}  // namespace qvtest
