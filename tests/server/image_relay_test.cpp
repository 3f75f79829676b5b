// Cover art and illustrations come from the image model the operator named, or the author's own model
// server, are kept as the author's history and as the project's uploads with how they were made, and
// every answer of an image model that is not a set of pictures is refused in plain words, storing nothing.

#include "tests/server/server_fixture.h"
#include "tests/studio/services/fake_local_model.h"
#include "tests/support/server_double/fake_server.h"

#include "server/local/image_relay.h"

#include "client/protocol/call_arguments.h"
#include "client/protocol/client_call.h"
#include "client/protocol/definitions/character_sheet.h"
#include "client/protocol/definitions/cover_art_generator_history.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/illustration_generation_history.h"
#include "client/protocol/definitions/visual_trait.h"
#include "client/protocol/definitions/illustration_generation_result.h"
#include "client/protocol/definitions/illustration_provenance.h"
#include "client/protocol/definitions/style_bible.h"
#include "client/protocol/definitions/user_api_key_status.h"
#include "client/protocol/definitions/visual_records.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/json/json.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace qvtest {
namespace image_calls {
namespace {

using namespace qv;

// Awaits the task and gives back the message of the RemoteCallException it ends in. A call that
// succeeds yields "(answered)", so a test expecting a refusal fails with readable text instead of
// passing unnoticed. The result of a successful call is dropped, and other exception types pass
// through to the test.
template <class Task>
QString failureOf(Task task) {
  try {
    await(std::move(task));
  } catch (const RemoteCallException& e) {
    return e.message();
  }
  return QStringLiteral("(answered)");
}

// One value serves as the operator's key in withImages and as the author's own key in the
// AuthorsOwnImageModel test. The log test searches for it as a whole, so it has to be text that
// could not turn up in a log by chance.
const QString kImageKey = QStringLiteral("ik-Brine-Lantern-5521-Osk");

// Kept apart from the fixture so that it can be a base class named before LocalServerTest. Bases
// are built in the order they are listed and destroyed in reverse, so painter and calls exist
// before the server options refer to them and outlive the server that uses them.
struct ImageModel {
  FakeLocalModel painter;
  QStringList calls;
  // Picks out the picture requests by path, so other requests to the painter do not disturb the
  // counts. The pointers lead into painter.requests itself, so the tests call this again after
  // each step instead of holding on to a list.
  std::vector<const FakeLocalModel::Request*> imageRequests() const {
    std::vector<const FakeLocalModel::Request*> out;
    for (const auto& r : painter.requests) {
      if (r.path == u"/v1/images/generations") out.push_back(&r);
    }
    return out;
  }
};

// Points the server at the painter under base. The endpoint ends in /v1 and the painter sees
// /v1/images/generations, so base itself must come without /v1 and without a trailing slash. The
// calls list is kept by pointer in the log callback and must outlive the server. Unless told
// otherwise, an answer may be up to 64 MiB, which is 67,108,864 bytes.
server::LocalServerOptions withImages(const QString& base, QStringList* calls, qint64 mostBytes = 64ll * 1024 * 1024) {
  auto options = memoryServerOptions();
  options.images.endpoint = QUrl(base + QStringLiteral("/v1"));
  options.images.model = QStringLiteral("paint-small");
  options.images.apiKey = kImageKey;
  options.images.mostAnswerBytes = mostBytes;
  // Each entry is the call's name, a space and the status, for example "illustration.generate
  // 200", which is the form the log test looks up.
  options.callLog = [calls](const QString& call, int status) { *calls << call + u' ' + QString::number(status); };
  return options;
}

// ImageModel has to stay the first base: the constructor below reads painter.baseUrl() and takes
// the address of calls while LocalServerTest is still to be built.
class ImageCalls : public ImageModel, public LocalServerTest {
 protected:
  ImageCalls() : LocalServerTest(withImages(painter.baseUrl(), &calls)) {}

  // Asks for the same cover each time, varying only the back cover flag, which counts as a front
  // cover when left out. Portrait leads to the size 1024x1536, and the empty last argument names
  // no AI platform, so the operator's model is used. The answer is JSON text holding imageBase64
  // and prompt.
  QCoro::Task<QString> cover(StudioSession& s, std::optional<bool> back = std::nullopt) {
    return s.client->coverArtGenerator.generateCoverArt(
        QStringLiteral("Steampunk"), QStringLiteral("Hopeful"), QStringLiteral("Watercolor"), QStringLiteral("Earthy"),
        QStringLiteral("a lighthouse of brass gears"), QStringLiteral("Portrait"), QStringLiteral("The Ferrywoman's Ledger"),
        QStringLiteral("Odile Marrow"), back, std::nullopt);
  }

  // The stored file behind an upload address, as the studio loads it.
  QByteArray served(const QString& url) {
    // The request carries no sign-in. The reply's error is not examined: a failed load simply
    // returns other bytes, which the caller's comparison with the expected picture then shows.
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one.
    EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();
    return bytes;
  }
};

TEST_F(ImageCalls, ACoverComesFromTheImageModelAndIsKeptInTheAuthorsHistory) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Json front = parseJson(await(cover(*ada)).toUtf8());
  ASSERT_TRUE(front.is_object());
  // The bytes are compared after decoding. The painter's first picture, number 0, at the size that
  // Portrait stands for must arrive unchanged.
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(front["imageBase64"].get<std::string>())),
            FakeLocalModel::png(0, QStringLiteral("1024x1536")));
  const QString prompt = jsonToQString(front["prompt"].get<std::string>());
  // The search is case-sensitive: "Hopeful", "Watercolor" and "Earthy" were sent, yet they are
  // expected in lower case within the prompt, while the genre, the title and the author's name
  // keep their capitals.
  for (const char* part : {"Steampunk", "hopeful", "watercolor", "earthy", "lighthouse of brass gears", "The Ferrywoman's Ledger",
                           "Odile Marrow"}) {
    EXPECT_TRUE(prompt.contains(QLatin1String(part))) << part << " missing from " << prompt.toStdString();
  }

  // What the image model was asked, with the operator's key.
  ASSERT_EQ(imageRequests().size(), 1u);
  // Safe to index only because the assertion before it stops the test when the list is not exactly
  // one long.
  const Json sent = parseJson(imageRequests()[0]->body);
  EXPECT_EQ(sent["model"], "paint-small");
  EXPECT_EQ(sent["n"], 1);
  EXPECT_EQ(sent["size"], "1024x1536");
  EXPECT_EQ(sent["response_format"], "b64_json");
  // The author is shown the very prompt the model received, so the prompt kept in the history
  // below tells how the picture was really made.
  EXPECT_EQ(jsonToQString(sent["prompt"].get<std::string>()), prompt);
  EXPECT_EQ(imageRequests()[0]->authorization, "Bearer " + kImageKey.toUtf8());

  // Same arguments apart from the flag, so the words "back cover" can only come from it.
  const Json back = parseJson(await(cover(*ada, true)).toUtf8());
  EXPECT_TRUE(jsonToQString(back["prompt"].get<std::string>()).contains(QStringLiteral("back cover")));

  const std::vector<CoverArtGeneratorHistory> history = await(ada->client->coverArtGenerator.getHistory());
  ASSERT_EQ(history.size(), 2u);
  // Newest first: the back cover, then the front.
  EXPECT_TRUE(history[0].isBackCover);
  EXPECT_FALSE(history[1].isBackCover);
  EXPECT_EQ(history[1].prompt, prompt);
  // Base64 is plain ASCII, so turning it into Latin-1 loses nothing and the two texts can be
  // compared directly.
  EXPECT_EQ(history[1].imageBase64.toLatin1(), front["imageBase64"].get<std::string>().c_str());
  EXPECT_EQ(history[1].authorId, ada->profile.id);
  EXPECT_EQ(history[1].genre, "Steampunk");
  EXPECT_EQ(history[1].mainSubject, std::optional<QString>("a lighthouse of brass gears"));
  EXPECT_EQ(history[1].bookTitle, std::optional<QString>("The Ferrywoman's Ledger"));
  EXPECT_TRUE(history[1].createdAt.has_value());

  // Another author's history holds none of it.
  auto bo = signUp(QStringLiteral("bo@example.test"));
  EXPECT_TRUE(await(bo->client->coverArtGenerator.getHistory()).empty());
}

TEST_F(ImageCalls, TheCoverHistoryKeepsOnlyTheNewestCovers) {
  // Each entry holds a whole picture: the history keeps the newest few, another author's untouched.
  auto ada = signUp(QStringLiteral("ada@example.test"));
  auto bo = signUp(QStringLiteral("bo@example.test"));
  // Bo's cover is made before all of Ada's and is therefore the oldest in the store. Trimming that
  // counted covers across authors would drop it first, and the last check would fail.
  await(cover(*bo));
  // Two more than are kept, so exactly covers 1 and 2 fall out whatever the limit is. Were it 10,
  // 12 would be made and 3 to 12 would remain, which is why the oldest one left is always
  // "lighthouse 3".
  const int made = server::ImageRelay::kCoverArtHistoryKept + 2;
  for (int i = 1; i <= made; ++i) {
    // Written out instead of using cover(), since each cover needs its own subject to be told
    // apart in the history.
    await(ada->client->coverArtGenerator.generateCoverArt(
        QStringLiteral("Steampunk"), QStringLiteral("Hopeful"), QStringLiteral("Watercolor"), QStringLiteral("Earthy"),
        QStringLiteral("lighthouse %1").arg(i), QStringLiteral("Square"), std::nullopt, std::nullopt, std::nullopt,
        std::nullopt));
  }
  const std::vector<CoverArtGeneratorHistory> history = await(ada->client->coverArtGenerator.getHistory());
  ASSERT_EQ(int(history.size()), server::ImageRelay::kCoverArtHistoryKept);
  EXPECT_EQ(history.front().mainSubject, QStringLiteral("lighthouse %1").arg(made)) << "newest first";
  EXPECT_EQ(history.back().mainSubject, QStringLiteral("lighthouse 3")) << "the two oldest went";
  EXPECT_EQ(await(bo->client->coverArtGenerator.getHistory()).size(), 1u);
}

TEST_F(ImageCalls, IllustrationsAreDraftUploadsOfTheProjectWithHowTheyWereMade) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  CharacterSheet sheet;
  sheet.projectId = project.id;
  sheet.name = QStringLiteral("Wren Halloway");
  sheet.notes = QStringLiteral("a ferry pilot with a green scarf");
  sheet.createdAt = Timestamp::fromMillis(1);
  // The trait refers to its sheet by id, so it is filled in after the sheet exists and saved in
  // the same call. Its key and value reach the prompt joined as "boots: salt-stained".
  VisualTrait boots;
  boots.characterSheetId = sheet.id;
  boots.kind = QStringLiteral("appearance");
  boots.key = QStringLiteral("boots");
  boots.value = QStringLiteral("salt-stained");
  boots.createdAt = Timestamp::fromMillis(1);
  const CharacterSheet savedSheet = await(ada->client->illustration.saveCharacterSheet(project.id, sheet, {boots}));
  StyleBible bible;
  bible.projectId = project.id;
  bible.name = QStringLiteral("Harbour ink");
  bible.artStyle = QStringLiteral("loose ink and wash");
  bible.createdAt = Timestamp::fromMillis(1);
  const StyleBible savedBible = await(ada->client->illustration.saveStyleBible(project.id, bible));

  // Sheets and style bibles are passed by id alone. Their text has to be looked up by the server,
  // which is what the prompt check below proves.
  const IllustrationGenerationResult made = await(ada->client->illustration.generate(
      project.id, QStringLiteral("A ferry crossing a foggy bay"), QStringLiteral("landscape"), 2, {savedSheet.id},
      {savedBible.id}, {}));
  ASSERT_EQ(made.assets.size(), 2u);
  // back() is the latest picture request, the one just made. Both pictures come from a single
  // request with n set to 2, not from two requests.
  const Json sent = parseJson(imageRequests().back()->body);
  EXPECT_EQ(sent["n"], 2);
  EXPECT_EQ(sent["size"], "1536x1024");
  const QString prompt = jsonToQString(sent["prompt"].get<std::string>());
  // One piece from each source: the scene as typed, the sheet's name, its notes, its trait, and
  // the art style of the style bible.
  for (const char* part :
       {"A ferry crossing a foggy bay", "Wren Halloway", "green scarf", "boots: salt-stained", "loose ink and wash"}) {
    EXPECT_TRUE(prompt.contains(QLatin1String(part))) << part << " missing from " << prompt.toStdString();
  }

  for (int i = 0; i < 2; ++i) {
    const IllustrationAsset& asset = made.assets[i];
    EXPECT_EQ(asset.status, std::optional<QString>("draft"));
    EXPECT_EQ(asset.projectId, project.id);
    EXPECT_EQ(asset.mimeType, "image/png");
    // The recorded size is not the requested one: 1536x1024 was asked for and 96 by 64 is stored.
    // Both have the shape 3:2.
    EXPECT_EQ(asset.pixelWidth, 96);
    EXPECT_EQ(asset.pixelHeight, 64);
    // Picture i of the answer must become asset i. Mixing up the order would show here, because
    // the painter's pictures are numbered.
    EXPECT_EQ(served(asset.storagePath), FakeLocalModel::png(i, QStringLiteral("1536x1024")));
    ASSERT_TRUE(asset.provenance);
    EXPECT_EQ(asset.provenance->provider, "server");
    EXPECT_EQ(asset.provenance->model, "paint-small");
    // Provenance holds the full prompt with sheet and style worked in, whereas the request log
    // checked below holds only the scene the author typed.
    EXPECT_EQ(asset.provenance->prompt, prompt);
    EXPECT_EQ(asset.provenance->sizeKind, "landscape");
  }
  // The project's library lists them with their provenance; the log of the request is kept.
  std::vector<IllustrationAsset> library = await(ada->client->pictureBook.getAssetsForProject(project.id));
  ASSERT_EQ(library.size(), 2u);
  EXPECT_TRUE(library[0].provenance);
  // Read straight from the server's store. Two pictures from one request leave a single log entry,
  // whose id is the generationId handed to the studio.
  const auto logs = server.store().ofProject(QStringLiteral("IllustrationGenerationHistory"), project.id.toString());
  ASSERT_EQ(logs.size(), 1u);
  const Json log = logs[0].json();
  EXPECT_EQ(log["prompt"], "A ferry crossing a foggy bay");
  EXPECT_EQ(log["requestedCount"], 2);
  EXPECT_EQ(log["authorId"], ada->profile.id.toString().toStdString());
  EXPECT_EQ(log["model"], "paint-small");
  EXPECT_EQ(log["id"], made.generationId.toString().toStdString());

  // A variant is made from the first one's prompt and remembers its parent.
  const IllustrationGenerationResult varied = await(ada->client->illustration.variant(project.id, made.assets[0].id));
  ASSERT_EQ(varied.assets.size(), 1u);
  EXPECT_EQ(varied.assets[0].provenance->parentAssetId, std::optional<Uuid>(made.assets[0].id));
  // Only the beginning has to match, which leaves room for the server to add words of its own
  // after the parent's prompt.
  EXPECT_TRUE(jsonToQString(parseJson(imageRequests().back()->body)["prompt"].get<std::string>()).startsWith(prompt));

  // Approving keeps the asset as approved; rejecting removes a candidate, never an approved picture.
  const IllustrationAsset approved = await(ada->client->illustration.approveAsset(made.assets[0].id));
  EXPECT_EQ(approved.status, std::optional<QString>("approved"));
  await(ada->client->illustration.rejectAsset(made.assets[1].id));
  EXPECT_EQ(failureOf(ada->client->illustration.rejectAsset(made.assets[0].id)),
            "Bad request: Only a generated candidate can be rejected");
  // Of three assets made, the rejected one is gone. The approved original comes first and its
  // variant, made later, second.
  library = await(ada->client->pictureBook.getAssetsForProject(project.id));
  ASSERT_EQ(library.size(), 2u);
  EXPECT_EQ(library[0].id, made.assets[0].id);
  EXPECT_EQ(library[0].status, std::optional<QString>("approved"));
  EXPECT_EQ(library[1].id, varied.assets[0].id);

  // Another author reaches none of it, and the image model is not asked.
  auto bo = signUp(QStringLiteral("bo@example.test"));
  // Counted beforehand so that the checks below can show that none of Bo's attempts led to another
  // request.
  const size_t asked = imageRequests().size();
  // The variant is still a draft, so its author could approve or reject it. Bo's refusals
  // therefore come from whose project it is, not from the asset's status.
  for (const QString& failure :
       {failureOf(bo->client->illustration.generate(project.id, QStringLiteral("A gull"), QStringLiteral("square"), 1, {}, {}, {})),
        failureOf(bo->client->illustration.variant(project.id, made.assets[0].id)),
        failureOf(bo->client->illustration.approveAsset(varied.assets[0].id)),
        failureOf(bo->client->illustration.rejectAsset(varied.assets[0].id))}) {
    EXPECT_TRUE(failure.contains(QStringLiteral("Not found")) || failure.contains(QStringLiteral("404"))) << failure.toStdString();
  }
  EXPECT_EQ(imageRequests().size(), asked);
  // A sheet of another project is no reference.
  const Project bosProject = projectWithBook(*bo, QStringLiteral("Lanterns of Osk"));
  // Bo owns this project, so only the foreign sheet can be the reason for refusal. The check asks
  // for some failure and leaves its wording open.
  EXPECT_NE(failureOf(bo->client->illustration.generate(bosProject.id, QStringLiteral("A gull"), QStringLiteral("square"), 1,
                                                        {savedSheet.id}, {}, {})),
            "(answered)");
  EXPECT_EQ(imageRequests().size(), asked);
}

TEST_F(ImageCalls, RequestsTheStudioShouldNotSendAreRefusedBeforeTheImageModelIsAsked) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  // Each case breaks one rule and keeps the other values valid, so the message shows which rule
  // was applied. Blanks alone count as no scene, and 4001 characters is one more than the limit of
  // 4000.
  struct Case {
    QString prompt, aspect;
    std::int64_t count;
    QString failure;
  };
  const Case cases[] = {
      {QStringLiteral("   "), QStringLiteral("square"), 1, QStringLiteral("Bad request: Describe the scene first.")},
      {QStringLiteral("A gull"), QStringLiteral("panorama"), 1, QStringLiteral("Bad request: aspectRatio must be square, portrait or landscape")},
      {QStringLiteral("A gull"), QStringLiteral("square"), 9, QStringLiteral("Bad request: count must be a whole number from 1 to 4")},
      {QString(4001, u'g'), QStringLiteral("square"), 1, QStringLiteral("Bad request: A scene prompt can be at most 4000 characters long")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureOf(ada->client->illustration.generate(project.id, c.prompt, c.aspect, c.count, {}, {}, {})), c.failure);
  }
  EXPECT_TRUE(imageRequests().empty());
}

TEST_F(ImageCalls, AnAnswerThatIsNotASetOfPicturesIsReportedAndNothingIsKept) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  // What the painter sends back, and the reason the author is given, without the "Bad request: "
  // that both calls put in front of it.
  struct Case {
    int status;
    QByteArray reply;
    QString failure;
  };
  // The cases go step by step through what an answer must satisfy: being JSON, holding a list of
  // pictures, carrying each picture's data inline, decoding as base64 and being readable as a
  // picture. Status 200 alone proves nothing, as the "busy" answer shows, and a picture given only
  // as a link is refused too.
  const Case cases[] = {
      {200, "the painter is asleep", QStringLiteral("The image server did not answer: its answer is not JSON")},
      {200, R"({"data":[]})", QStringLiteral("The image server did not answer: its answer holds no pictures")},
      {200, R"({"error":{"message":"busy"}})", QStringLiteral("The image server did not answer: its answer holds no pictures")},
      {200, R"({"data":[{"url":"http://127.0.0.1:1/cat.png"}]})",
       QStringLiteral("The image server did not answer: its answer holds a picture without its data (b64_json)")},
      {200, R"({"data":[{"b64_json":"%%% not base64 %%%"}]})", QStringLiteral("The image server's answer could not be read")},
      {200, R"({"data":[{"b64_json":"aGVsbG8gdGhlcmU="}]})",
       QStringLiteral("The image server sent a picture that is too large or cannot be read")},
      {500, "{}", QStringLiteral("The image server did not answer: HTTP 500")},
  };
  for (const Case& c : cases) {
    // Both settings stay in force until changed, so every round sets the two together. The same
    // broken answer then serves the cover and the illustration, which must report it in the same
    // words.
    painter.imageStatus = c.status;
    painter.imageReply = c.reply;
    EXPECT_EQ(failureOf(cover(*ada)), QStringLiteral("Bad request: ") + c.failure) << c.reply.constData();
    EXPECT_EQ(failureOf(ada->client->illustration.generate(project.id, QStringLiteral("A gull"), QStringLiteral("square"), 1, {},
                                                           {}, {})),
              QStringLiteral("Bad request: ") + c.failure)
        << c.reply.constData();
  }
  // Checked once after all the rounds, so a single failed answer that left a cover, an asset or a
  // log entry behind would show up here.
  EXPECT_TRUE(await(ada->client->coverArtGenerator.getHistory()).empty());
  EXPECT_TRUE(await(ada->client->pictureBook.getAssetsForProject(project.id)).empty());
  EXPECT_TRUE(server.store().ofProject(QStringLiteral("IllustrationGenerationHistory"), project.id.toString()).empty());
}

TEST_F(ImageCalls, NeitherTheKeyNorThePromptReachesTheLog) {
  QStringList messages;
  // Qt takes the message handler as a plain function pointer, so the lambda below cannot capture
  // anything. It can still reach static variables. The lock is there because Qt may call a handler
  // from several threads.
  static QMutex mutex;
  static QStringList* sink = nullptr;
  sink = &messages;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    QMutexLocker lock(&mutex);
    if (sink) *sink << text;
  });
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  await(cover(*ada));
  await(ada->client->illustration.generate(project.id, QStringLiteral("Nightjar over Vennick quay"), QStringLiteral("square"), 1,
                                           {}, {}, {}));
  // A failure takes a different path from a success and could put the prompt or the key into an
  // error message, so one failed cover is included.
  painter.imageReply = "not a picture";
  failureOf(cover(*ada));
  // The earlier handler goes back before sink is cleared. The messages list is local to this test,
  // and nothing may write to it once the test has ended.
  qInstallMessageHandler(previous);
  sink = nullptr;
  const QString everything = (messages + calls).join(u'\n');
  // These two checks show that the calls were recorded and succeeded. Without them an empty log
  // would pass the search below.
  EXPECT_TRUE(calls.contains(QStringLiteral("coverArtGenerator.generateCoverArt 200")));
  EXPECT_TRUE(calls.contains(QStringLiteral("illustration.generate 200")));
  // One text for each thing that must stay out: the operator's key, the illustration's scene and
  // the cover's subject.
  for (const QString& secret : {kImageKey, QStringLiteral("Nightjar"), QStringLiteral("brass gears")}) {
    EXPECT_FALSE(everything.contains(secret)) << secret.toStdString();
  }
}

class OversizedImages : public ImageModel, public LocalServerTest {
 protected:
  // Allows only 200 bytes for the whole answer. Here too ImageModel must come first, as its
  // painter and calls are used to build the options.
  OversizedImages() : LocalServerTest(withImages(painter.baseUrl(), &calls, 200)) {}
};

TEST_F(OversizedImages, AnAnswerLargerThanTheBoundIsCutOffUnread) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // The painter is left at its normal answer, a valid one holding a whole picture as base64. Only
  // the bound of 200 bytes makes the request fail.
  EXPECT_EQ(failureOf(ada->client->coverArtGenerator.generateCoverArt(
                QStringLiteral("Western"), QStringLiteral("Tense"), QStringLiteral("Vintage"), QStringLiteral("Monochrome"),
                QString(), QStringLiteral("Square"), std::nullopt, std::nullopt, std::nullopt, std::nullopt)),
            "Bad request: The image server did not answer: its answer was too long");
  EXPECT_TRUE(await(ada->client->coverArtGenerator.getHistory()).empty());
}

// Uses FakeServer in place of FakeLocalModel because it can leave a call without an answer. Like
// ImageModel, it must be listed before LocalServerTest.
struct HangingModel {
  FakeServer painter;
  QStringList calls;
};

server::LocalServerOptions withImpatientImages(const QUrl& painter, QStringList* calls) {
  auto options = withImages(painter.toString().chopped(1), calls);
  options.images.answerTimeoutMs = 300;
  return options;
}

class ImpatientImages : public HangingModel, public LocalServerTest {
 protected:
  ImpatientImages() : LocalServerTest(withImpatientImages(painter.apiUrl(), &calls)) {}
};

TEST_F(ImpatientImages, AnImageModelThatDoesNotFinishInTimeIsReported) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // Set up before the cover is asked for, so the request meets a reply that never finishes and
  // only the server's own time limit can end it. The path is given without a leading slash.
  painter.handle(QStringLiteral("v1/images/generations"), QString(), [](const FakeServer::Call&) { return FakeServer::Reply::hanging(); });
  EXPECT_EQ(failureOf(ada->client->coverArtGenerator.generateCoverArt(
                QStringLiteral("Western"), QStringLiteral("Tense"), QStringLiteral("Vintage"), QStringLiteral("Monochrome"),
                QString(), QStringLiteral("Square"), std::nullopt, std::nullopt, std::nullopt, std::nullopt)),
            "Bad request: The image server did not answer: it took too long to answer");
}

// Names no image options at all, so the server runs without an image model of the operator's.
class NoImageModel : public LocalServerTest {};

TEST_F(NoImageModel, ImageGenerationSaysItIsNotAvailableAndTheStudioCanAskBeforehand) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  const QString unavailable = QStringLiteral("Bad request: Image generation is not available on this server");
  EXPECT_EQ(failureOf(ada->client->coverArtGenerator.generateCoverArt(
                QStringLiteral("Western"), QStringLiteral("Tense"), QStringLiteral("Vintage"), QStringLiteral("Monochrome"),
                QString(), QStringLiteral("Square"), std::nullopt, std::nullopt, std::nullopt, std::nullopt)),
            unavailable);
  EXPECT_EQ(failureOf(ada->client->illustration.generate(project.id, QStringLiteral("A gull"), QStringLiteral("square"), 1, {}, {}, {})),
            unavailable);
  // The same reason as above but without "Bad request: ", because the status call succeeds and
  // returns the reason as its answer. An empty answer would mean that pictures can be made.
  EXPECT_EQ(await(ada->client->call<std::optional<QString>>(QStringLiteral("illustration"), QStringLiteral("imageGenerationStatus"),
                                                            CallArguments())),
            std::optional<QString>("Image generation is not available on this server"));
}

// A base class once more, so that the author's painter is there before the server starts and is
// still there when it stops. The server's options do not mention it: the author names it later
// through a saved connection.
struct OwnPainter {
  FakeLocalModel own;  // an image model server of the author's
};

// The operator offers no image model here, so a picture can only come from the author's own
// connection.
class AuthorsOwnImageModel : public OwnPainter, public LocalServerTest {};

TEST_F(AuthorsOwnImageModel, ACoverComesFromTheConnectionTheAuthorNamesWithItsModelAndKey) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // The list names the same model that is saved with the connection, and it has to be in place
  // before verifyKey is called.
  own.listReply = R"({"object":"list","data":[{"id":"brush-3b"}]})";
  await(ada->client->userApiKeys.saveLocalConnection(AiPlatform::ollama, own.baseUrl() + QStringLiteral("/v1"),
                                                     QStringLiteral("brush-3b"), kImageKey, true, false, std::nullopt));
  EXPECT_EQ(await(ada->client->userApiKeys.verifyKey(AiPlatform::ollama)).isValid, std::optional<bool>(true));
  // Asks whether pictures can be made through the given platform, or through the operator's model
  // when none is given.
  const auto status = [&](std::optional<AiPlatform> platform) {
    return await(ada->client->call<std::optional<QString>>(QStringLiteral("illustration"), QStringLiteral("imageGenerationStatus"),
                                                           CallArguments().add("platform", platform)));
  };
  // The two answers differ for the same author: her own connection can make pictures, while asking
  // without a platform still reports that the server has no model. Saving a connection does not
  // replace the operator's.
  EXPECT_EQ(status(AiPlatform::ollama), std::nullopt);
  EXPECT_EQ(status(std::nullopt), std::optional<QString>("Image generation is not available on this server"));

  // The last argument names the platform, and that is what sends the request to the author's
  // server. Landscape stands for 1536x1024.
  const Json made = parseJson(await(ada->client->coverArtGenerator.generateCoverArt(
                                        QStringLiteral("Horror"), QStringLiteral("Ominous"), QStringLiteral("Cinematic"),
                                        QStringLiteral("Cool & Blue"), QString(), QStringLiteral("Landscape"), std::nullopt,
                                        std::nullopt, std::nullopt, AiPlatform::ollama))
                                  .toUtf8());
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(made["imageBase64"].get<std::string>())),
            FakeLocalModel::png(0, QStringLiteral("1536x1024")));
  // The latest request is checked together with its path, so that another kind of request to the
  // same server could not be mistaken for the picture request. The model and key must be those
  // saved with the connection.
  const FakeLocalModel::Request& asked = own.requests.back();
  EXPECT_EQ(asked.path, "/v1/images/generations");
  EXPECT_EQ(parseJson(asked.body)["model"], "brush-3b");
  EXPECT_EQ(asked.authorization, "Bearer " + kImageKey.toUtf8());
  EXPECT_EQ(await(ada->client->coverArtGenerator.getHistory()).size(), 1u);

  // Another author cannot use it.
  auto bo = signUp(QStringLiteral("bo@example.test"));
  // Bo names the same platform but has saved no connection. Ada's must not be used in its place,
  // and the message tells him what to set up.
  EXPECT_EQ(failureOf(bo->client->coverArtGenerator.generateCoverArt(
                QStringLiteral("Horror"), QStringLiteral("Ominous"), QStringLiteral("Cinematic"), QStringLiteral("Cool & Blue"),
                QString(), QStringLiteral("Landscape"), std::nullopt, std::nullopt, std::nullopt, AiPlatform::ollama)),
            "Bad request: Ollama is not set up for your account: add it in Settings, or choose another AI platform");
}

TEST_F(ImageCalls, TheStudioCanAskWhetherImagesCanBeMade) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // No value means that nothing stands in the way of making pictures.
  EXPECT_EQ(await(ada->client->call<std::optional<QString>>(QStringLiteral("illustration"), QStringLiteral("imageGenerationStatus"),
                                                            CallArguments())),
            std::nullopt);
  // The question is answered without a picture request, so the studio can ask it at any time
  // without setting the model to work.
  EXPECT_TRUE(imageRequests().empty());
}

}  // namespace
}  // namespace image_calls
}  // namespace qvtest
