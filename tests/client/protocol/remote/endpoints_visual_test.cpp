/*
 * Checks what typed endpoint calls put on the wire and how their answers are read back, for
 * screenplay, illustration, upload, generator and chat calls. A table of calls is compared with
 * the exact JSON each should send. A fixture with a local server then checks decoded results
 * against that server's own store, while a scripted double supplies replies the local server
 * cannot give. The remaining tests cover two pure functions: the trimming of long scene text
 * before it is sent, and the token that identifies the content of a list of screenplay blocks.
 */
#include "client/protocol/definitions/ai_chat_message.h"
#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/record_codec.h"
#include "client/protocol/screenplay_revision_token.h"
#include "platform/json/json.h"
#include "tests/client/protocol/remote/endpoint_wire.h"
#include "tests/server/server_fixture.h"
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/remote_call_exception.h"
#include "client/protocol/definitions/illustration_generation_result.h"
#include "client/protocol/definitions/name_generator_history.h"

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

// The inputs here carry whole seconds, while the expected requests show the same instant with
// milliseconds, so "08:00:00Z" goes out as "08:00:00.000Z".
Timestamp at(const char16_t* iso) { return Timestamp::parseIso(QStringView(iso)); }

// The metadata argument has two distinct empty forms: std::nullopt means absent, while an empty
// QString is a value that is present. The token tests below rely on that difference.
ScreenplayBlock block(QString elementType, QString text, std::optional<QString> metadataJson) {
  ScreenplayBlock b{};
  // A fixed document id, so a block meant for a real script must have it replaced before it is
  // saved.
  b.documentId = id1();
  // Each block gets the same sort number, so in a list built from this helper only the position in
  // the vector tells the order.
  b.sortOrder = 0;
  b.elementType = std::move(elementType);
  b.text = std::move(text);
  b.metadataJson = std::move(metadataJson);
  b.createdAt = Timestamp::fromMillis(0);
  return b;
}

TEST(VisualEndpoints, SendTheirParametersInOrderWithConstantsAndNulls) {
  const std::vector<ScreenplayBlock> blocks{block("action", "Rain.", std::nullopt)};
  // The expected text is made from the very block that is sent, so the block's own fields match
  // whatever they hold. What the table checks by hand is everything around it: argument names,
  // their order, the nulls and the closing "method".
  const QByteArray blocksJson = "[" + dumpJson(toJson(blocks[0])) + "]";
  AiChatMessage message{};
  message.role = QStringLiteral("user");
  message.content = QStringLiteral("Who are you?");
  const QByteArray messageJson = dumpJson(toJson(message));

  // Each row gives the endpoint, the method, a call to make and the body it must produce.
  // Parameters stand in the body in a fixed order with "method" last, and an optional argument
  // left out is still sent, as null. The rows that capture by reference use the locals above,
  // which outlive this statement.
  expectRequests({
      {"screenplay", "saveBlocks",
       [&](Client& c) { return sent(c.screenplay.saveBlocks(id1(), blocks, at(u"2026-05-01T08:00:00Z"))); },
       R"({"documentId":")" QV_ID1 R"(","blocks":)" + blocksJson +
           R"(,"now":"2026-05-01T08:00:00.000Z","expectedRevisionToken":null,"method":"saveBlocks"})"},
      {"screenplay", "saveBlocks",
       [&](Client& c) {
         // With the optional fourth argument given, the token replaces the null of the row before
         // and nothing else in the body changes.
         return sent(c.screenplay.saveBlocks(id1(), blocks, at(u"2026-05-01T08:00:00Z"), QStringLiteral("sha256:ab")));
       },
       R"({"documentId":")" QV_ID1 R"(","blocks":)" + blocksJson +
           R"(,"now":"2026-05-01T08:00:00.000Z","expectedRevisionToken":"sha256:ab","method":"saveBlocks"})"},
      {"screenplay", "importFdx",
       [](Client& c) {
         // The expected object keeps "p7" ahead of "p2", which is the order given here and not
         // sorted order.
         return sent(c.screenplay.importFdx(id1(), "<FinalDraft/>", {{"p7", "Action"}, {"p2", "Dialogue"}},
                                            at(u"2026-05-01T08:00:00Z")));
       },
       R"({"projectId":")" QV_ID1 R"(","xml":"<FinalDraft/>","resolutions":{"p7":"Action","p2":"Dialogue"},)"
       R"("now":"2026-05-01T08:00:00.000Z","method":"importFdx"})"},
      {"screenplay", "upsertBibleEntry",
       [](Client& c) {
         // The call passes neither an id nor an episode origin, yet both appear as null at their
         // own places, the id even ahead of the kind.
         return sent(c.screenplay.upsertBibleEntry(id1(), "character", "Mara", "Pilot.", at(u"2026-05-01T08:00:00Z")));
       },
       R"({"projectId":")" QV_ID1 R"(","id":null,"kind":"character","name":"Mara","body":"Pilot.",)"
       R"("episodeOriginId":null,"now":"2026-05-01T08:00:00.000Z","method":"upsertBibleEntry"})"},
      {"illustration", "generate",
       [](Client& c) { return sent(c.illustration.generate(id1(), "A lighthouse", "3:4", 2, {id2()}, {}, {id3()})); },
       R"({"projectId":")" QV_ID1 R"(","prompt":"A lighthouse","aspectRatio":"3:4","count":2,)"
       R"("negativePrompt":null,"platform":null,"characterSheetIds":[")" QV_ID2 R"("],"styleBibleIds":[],)"
       R"("referenceAssetIds":[")" QV_ID3 R"("],"sceneId":null,"method":"generate"})"},
      {"illustration", "variant", [](Client& c) { return sent(c.illustration.variant(id1(), id2())); },
       R"({"projectId":")" QV_ID1 R"(","assetId":")" QV_ID2 R"(","seedVariant":null,"method":"variant"})"},
      {"fileUpload", "uploadAvatar", [](Client& c) { return sent(c.fileUpload.uploadAvatar(QByteArray(), "me.png")); },
       R"({"fileBytes":[],"fileName":"me.png","method":"uploadAvatar"})"},
      {"fileUpload", "uploadPictureBookIllustration",
       [](Client& c) {
         // The explicit length is needed because the first byte is zero: without it the literal
         // would be read as an empty C string. The value 0xff must go out as 255, so bytes are
         // written as unsigned numbers.
         return sent(c.fileUpload.uploadPictureBookIllustration(QByteArray("\x00\xff\x10", 3), "p.png", id1()));
       },
       R"({"fileBytes":[0,255,16],"fileName":"p.png","projectId":")" QV_ID1
       R"(","method":"uploadPictureBookIllustration"})"},
      {"nameGenerator", "getHistory", [](Client& c) { return sent(c.nameGenerator.getHistory()); },
       R"({"method":"getHistory"})"},
      {"nameGenerator", "generateNames",
       [](Client& c) {
         // An empty setting stays an empty string and does not turn into null, and the platform
         // travels as the enumerator's name.
         return sent(c.nameGenerator.generateNames("first", "fantasy", "", "any", 10, AiPlatform::ollama));
       },
       R"({"nameType":"first","genre":"fantasy","setting":"","gender":"any","count":10,"platform":"ollama",)"
       R"("method":"generateNames"})"},
      {"coverArtGenerator", "generateCoverArt",
       [](Client& c) {
         // This row and the next are complementary: here only the book title is set among the four
         // optional arguments, there only the other three. Between them each is seen both as null
         // and as a value.
         return sent(c.coverArtGenerator.generateCoverArt("Mystery", "Dark", "Oil", "Muted", "", "1024x1536",
                                                          QStringLiteral("Tide"), {}, {}, {}));
       },
       R"({"genre":"Mystery","mood":"Dark","artStyle":"Oil","colorPalette":"Muted","mainSubject":"",)"
       R"("imageSize":"1024x1536","bookTitle":"Tide","penName":null,"isBackCover":null,"platform":null,)"
       R"("method":"generateCoverArt"})"},
      {"coverArtGenerator", "generateCoverArt",
       [](Client& c) {
         return sent(c.coverArtGenerator.generateCoverArt("Mystery", "Dark", "Oil", "Muted", "", "1024x1536", {},
                                                          QStringLiteral("A. Reed"), true, AiPlatform::openAi));
       },
       R"({"genre":"Mystery","mood":"Dark","artStyle":"Oil","colorPalette":"Muted","mainSubject":"",)"
       R"("imageSize":"1024x1536","bookTitle":null,"penName":"A. Reed","isBackCover":true,"platform":"openAi",)"
       R"("method":"generateCoverArt"})"},
      {"aiEditor", "analyzeText",
       [](Client& c) {
         return sent(c.aiEditor.analyzeText("Text.", {"pacing", "voice"}, "noir", {}));
       },
       R"({"text":"Text.","focusAreas":["pacing","voice"],"genreContext":"noir","platform":null,"sceneId":null,)"
       R"("method":"analyzeText"})"},
      {"aiChat", "chat", [&](Client& c) { return sent(c.aiChat.chat({message}, {}, id2(), AiPlatform::anthropic)); },
       R"({"history":[)" + messageJson +
           R"(],"sceneId":null,"characterNodeId":")" QV_ID2 R"(","platform":"anthropic","method":"chat"})"},
  });
}

// What the server answers, decoded, is what it stored or made of it.
class VisualAnswers : public LocalServerTest {};

// Each stored result is compared as JSON with the server's own record, so a field lost or altered
// while decoding shows up as a difference.
TEST_F(VisualAnswers, EachKindOfResultDecodesAsTheServerGivesIt) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);

  // An unknown id is an ordinary answer here, an empty optional, and not an exception.
  EXPECT_FALSE(await(ada->client->comicBook.getDocument(Uuid::mint())).has_value()) << "no such comic";
  ComicBookDocument comic{};
  comic.projectId = project.id;
  comic.title = QStringLiteral("The Lamplighters of Orrin Bay");
  comic.trimWidthPt = 477;
  comic.trimHeightPt = 738;
  comic.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  await(ada->client->comicBook.createDocument(comic));
  // The comic's id is not assigned above. The one it was constructed with serves for creating,
  // fetching and looking up the stored record.
  const auto found = await(ada->client->comicBook.getDocument(comic.id));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(toJson(*found), server.store().record(QStringLiteral("ComicBookDocument"), comic.id.toString())->json());

  const Timestamp now = Timestamp::parseIso(QStringView(u"2026-05-01T08:00:00Z"));
  const ScreenplayDocument script = await(ada->client->screenplay.createDocument(project.id, "Low Tide", now));
  std::vector<ScreenplayBlock> blocks{block("sceneHeading", "EXT. HARBOUR - NIGHT", std::nullopt),
                                      block("action", "Rain.", std::nullopt)};
  // The helper filled in a fixed document id, so the blocks are pointed at the script just created
  // before they are saved under it.
  for (auto& b : blocks) b.documentId = script.id;
  const ScreenplayDocument saved = await(ada->client->screenplay.saveBlocks(script.id, blocks, now));
  EXPECT_EQ(toJson(saved), server.store().record(QStringLiteral("ScreenplayDocument"), script.id.toString())->json());
  // An assertion that stops the test, because the next line dereferences the optional.
  ASSERT_TRUE(saved.blocks.has_value());
  EXPECT_EQ(saved.blocks->size(), 2u);
  // Only the presence of both texts is checked, which leaves the layout of the export free to
  // change.
  const QString fountain = await(ada->client->screenplay.exportScript(script.id, "fountain"));
  EXPECT_TRUE(fountain.contains(QStringLiteral("EXT. HARBOUR - NIGHT"))) << fountain.toStdString();
  EXPECT_TRUE(fountain.contains(QStringLiteral("Rain.")));
  // A binary export comes as Base64 text.
  const QString pdf = await(ada->client->screenplay.exportScript(script.id, "pdf"));
  // Base64 is plain ASCII, so the Latin-1 conversion loses nothing. Only the signature that opens
  // a PDF is checked, not its pages.
  EXPECT_TRUE(QByteArray::fromBase64(pdf.toLatin1()).startsWith("%PDF-"));

  // Work this server does not do is refused in words the studio can show.
  try {
    await(ada->client->nameGenerator.generateNames("first", "", "", "", 2, {}));
    // Reached only if the call returns normally. An exception of another type is not caught below
    // and fails the test as well.
    ADD_FAILURE() << "names without a model";
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 400);
    EXPECT_EQ(e.message(), "Bad request: The name generator is not available on this server");
  }
}

// Replies a hosted server gives that this one cannot (its generators need models), injected by the
// double: a list of names, and an empty body where no result is expected.
TEST(VisualEndpoints, GeneratedNamesAndAnEmptyBodyAreRead) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  server.expect("nameGenerator", "generateNames", Reply::json(R"(["Ada","Bram"])"));
  // The parentheses around the vector keep the macro from splitting its braces at the comma.
  EXPECT_EQ(await(client.nameGenerator.generateNames("first", "", "", "", 2, {})),
            (std::vector<QString>{QStringLiteral("Ada"), QStringLiteral("Bram")}));
  // An empty body is not valid JSON, so a call without a result must finish without trying to
  // decode one.
  server.expect("illustration", "rejectAsset", Reply::json(""));
  EXPECT_NO_THROW(await(client.illustration.rejectAsset(id1())));
}

TEST(VisualEndpoints, SceneTextGoesOutAsItsLastCharactersWithoutHalfAPair) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
  // Together with the two units of the emoji this makes 6001, one over the limit of 6000 units.
  const QString a5999(5999, u'a');
  struct Case {
    const char* what;
    QString text;
    QString sent;
  };
  // Lengths count UTF-16 units. The emoji plus 5999 letters is 6001 units; keeping the last 6000
  // would start on the second half of the pair, so that half goes too and 5999 remain. In the last
  // case 1 + 2 + 5998 is also 6001, but the cut removes just the "x" and the pair stays whole.
  const Case cases[] = {
      {"short text whole", QStringLiteral("Once."), QStringLiteral("Once.")},
      {"exactly the limit whole", QString(6000, u'b'), QString(6000, u'b')},
      {"one over: the first unit goes", u'x' + QString(6000, u'b'), QString(6000, u'b')},
      {"a cut inside a pair drops the whole pair", emoji + a5999, a5999},
      {"a pair just inside the limit stays", u'x' + emoji + QString(5998, u'c'), emoji + QString(5998, u'c')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EndpointAiGenerate::sceneTextTail(c.text), c.sent);
  }

  // The double records the request and answers as a server with a model does (this one has none).
  FakeServer server;
  Client client(server.apiUrl().toString());
  server.expect("aiGenerate", "generate", Reply::json(R"("More rain.")"));
  // The same 6001-unit text now passes through the real call, which shows that the trimming is
  // applied to the request and not just available as a helper.
  EXPECT_EQ(await(client.aiGenerate.generate("continue", "", emoji + a5999, id1(), "Neutral", {})),
            QStringLiteral("More rain."));
  // The raw body is compared as text, so key order and spacing count too.
  EXPECT_EQ(server.calls().last().raw.toStdString(),
            (R"({"mode":"continue","selectedText":"","sceneText":")" + a5999.toStdString() +
             R"(","sceneId":")" QV_ID1 R"(","tone":"Neutral","platform":null,"method":"generate"})"));
}

TEST(ScreenplayRevisionToken, HashesTheCompactJsonOfTheBlocksContent) {
  // An empty list still has a token of the usual form, not an empty string.
  EXPECT_EQ(screenplayRevisionToken({}), "sha256:4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945");

  // Quote, backslash, the short escapes, a control character in lower-case hex; "/", DEL, é and an
  // emoji as they stand; absent metadata as null.
  const std::vector<ScreenplayBlock> blocks{
      block("dialogue", QString::fromUtf8("She said \"go\\stop\"\n\t\b\f\r\x1b\x7f/\xC3\xA9\xF0\x9F\x98\x80"),
            QStringLiteral("{\"dual\":true}")),
      block("action", "", std::nullopt)};
  // The digest is a literal, so a change in the escaping or layout of the hashed JSON breaks this
  // test even if the function stays consistent with itself.
  EXPECT_EQ(screenplayRevisionToken(blocks), "sha256:4ffe32e39299910addabd3b42fa42c00a8cae20139d45bf7b2f0a18cfe070fe0");

  // An unpaired surrogate is written as its escape, so it does not collide with U+FFFD.
  QString lone = QStringLiteral("ab");
  // The lone half is inserted as a QChar because decoding it from UTF-8 would already have
  // replaced it with U+FFFD, the very character it must be told apart from.
  lone.insert(1, QChar(0xD800));
  EXPECT_EQ(screenplayRevisionToken({block("action", lone, QString())}),
            "sha256:8d8dc005e29f18f6d33752ceb71a4a46bf505cd186dabb2d6f59835429d10277");
  // The second text differs only in holding U+FFFD between "a" and "b". Its literal is split
  // before the "b" because that letter is a hex digit and would otherwise be taken into the
  // preceding escape.
  EXPECT_NE(screenplayRevisionToken({block("action", lone, QString())}),
            screenplayRevisionToken({block("action",
                                           QString::fromUtf8("a\xEF\xBF\xBD"
                                                             "b"),
                                           QString())}));
}

TEST(ScreenplayRevisionToken, NamesContentNotIdsOrderNumbersOrTimes) {
  std::vector<ScreenplayBlock> saved{block("scene_heading", "INT. HOUSE", std::nullopt), block("action", "Rain.", "")};
  std::vector<ScreenplayBlock> renumbered = saved;
  // Ids, sort numbers and both times change on every block while type, text, metadata and position
  // stay, so the token must not move.
  for (auto& b : renumbered) {
    b.id = Uuid::mint();
    b.sortOrder += 10;
    b.createdAt = Timestamp::fromMillis(99);
    b.updatedAt = Timestamp::fromMillis(100);
  }
  EXPECT_EQ(screenplayRevisionToken(saved), screenplayRevisionToken(renumbered));

  // Absent metadata and empty metadata are different content.
  auto emptied = saved;
  // The first block had no metadata at all; it now has an empty string, and that is the only
  // change.
  emptied[0].metadataJson = QString();
  EXPECT_NE(screenplayRevisionToken(saved), screenplayRevisionToken(emptied));
  // Both blocks carry sort number 0, so the position in the vector alone must change the token.
  auto swapped = saved;
  std::swap(swapped[0], swapped[1]);
  EXPECT_NE(screenplayRevisionToken(saved), screenplayRevisionToken(swapped));
}

}  // namespace
}  // namespace qvtest
