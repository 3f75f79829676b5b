// The prose cover workflow end to end: the cover service over the real backend, talking to the local
// server for the book's chapters, scenes, matter pages, artwork and the save, and rendering the
// interior itself to count its pages. The double, in front of that server, injects one fault: a save
// refused once, as a hosted server refuses a book changed meanwhile.

#include "studio/prose_cover/prose_cover_service.h"

#include "client/protocol/client.h"
#include "export/format/folder_font_loader.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/cover_designer/cover_composer_controller.h"
#include "studio/cover_designer/cover_composer_dialog.h"
#include "studio/cover_designer/cover_operation_dialog.h"
#include "studio/prose_cover/default_prose_cover_backend.h"
#include "studio/services/http_get_service.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"
#include "tests/support/required_asset.h"
#include "tests/server/server_fixture.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

namespace qv::prose_cover_end_to_end {
namespace {

using qvtest::FakeServer;

const QString kOldFront = QStringLiteral("https://pictures.example/covers/harbour-front.png");

QByteArray pngOf(QColor color, QSize size = {60, 90}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray bytesOf(const Json& value) {
  QByteArray bytes;
  if (value.is_array()) {
    for (const Json& b : value) bytes.append(char(b.get<int>()));
  } else if (value.is_string()) {
    bytes = QByteArray::fromBase64(QByteArray::fromStdString(value.get<std::string>()));
  }
  return bytes;
}

bool haveFonts() {
  return QFile::exists(qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/assets/fonts/LiberationSerif-Regular.ttf"));
}

// The web as the local server's uploads, and a table for the other addresses.
class ServerWeb final : public HttpGetService {
 public:
  explicit ServerWeb(server::LocalServer& server) : m_server(server) {}
  std::map<QString, QByteArray> files;
  QCoro::Task<HttpGetReply> get(QUrl url) override {
    HttpGetReply reply{404, QByteArray()};
    if (const auto it = files.find(url.toString()); it != files.end()) {
      reply = {200, it->second};
    } else if (const server::HttpReply stored = m_server.upload(url.path().section(u'/', -1)); stored.status == 200) {
      reply = {200, stored.body};
    } else {
      throw Error(QStringLiteral("unreachable"));
    }
    co_return reply;
  }

 private:
  server::LocalServer& m_server;
};

struct CallLog {
  std::shared_ptr<QStringList> served = std::make_shared<QStringList>();
  server::LocalServerOptions logged() const {
    auto options = qvtest::memoryServerOptions();
    options.callLog = [log = served](const QString& call, int) { log->append(call); };
    return options;
  }
};

// The workflow over the local server, which holds the book, its scene, its picture assets and the
// cover picture from before the designer.
class WorkflowOverLocalServer : public CallLog, public qvtest::LocalServerTest {
 protected:
  WorkflowOverLocalServer() : LocalServerTest(logged()) {}
  std::unique_ptr<qvtest::StudioSession> author;
  std::shared_ptr<ServerWeb> web = std::make_shared<ServerWeb>(server);
  std::shared_ptr<FolderFontLoader> fonts =
      std::make_shared<FolderFontLoader>(qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/assets/fonts"));
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Timestamp::fromMillis(1'765'000'000'000));
  std::unique_ptr<ProseCoverService> service;
  Project project;
  Scene scene;

  void SetUp() override {
    author = signUp(QStringLiteral("mira.okonkwo@example.test"));
    service = std::make_unique<ProseCoverService>(
        std::make_shared<DefaultProseCoverBackend>(
            author->client.get(), web, [] { return std::vector<BookFormat>{}; },
            [] { return std::optional<QString>(QStringLiteral("Mira Okonkwo-Lind")); },
            [](Book) -> QCoro::Task<void> { co_return; }, fonts),
        fonts, clock);
    project = projectWithBook(*author, QStringLiteral("Lanterns over the Harbour"));
    Book book = project.books->front();
    book.frontCoverPath = kOldFront;  // a cover picture from before the designer
    ASSERT_TRUE(qvtest::await(author->client->projects.updateBook(book)));
    project = *qvtest::await(author->client->projects.getAuthorCurrentProject(author->profile.id));
    scene = project.books->front().drafts->front().chapters->front().scenes->front();
    write(QStringLiteral("The lamps came on one by one along the quay."));
  }
  void write(const QString& text) {
    const QString delta = QString::fromUtf8(dumpJson(Json::array({Json{{"insert", (text + u'\n').toStdString()}}})));
    ASSERT_TRUE(qvtest::await(author->client->projects.saveSceneContent(scene.id, delta, 10, 10, text.size())));
  }
  Book book() { return project.books->front(); }
  ProseCoverSession prepare(const Book& b) { return qvtest::await(service->prepare(b), std::chrono::seconds(60)); }
  std::vector<IllustrationAsset> assets() {
    return qvtest::await(author->client->pictureBook.getAssetsForProject(project.id));
  }
};

TEST_F(WorkflowOverLocalServer, TheInteriorIsCountedOnceUntilTheBookChangesAndOldArtworkIsReused) {
  QV_REQUIRE_INSTALLED(haveFonts(), "assets/fonts (scripts/setup copies them)");
  const QByteArray picture = pngOf(Qt::darkCyan);
  web->files[kOldFront] = picture;
  // Brought in by an earlier preparation: the project holds a copy of the old cover picture.
  const IllustrationAsset copy = qvtest::await(
      author->client->fileUpload.uploadPictureBookIllustration(picture, QStringLiteral("harbour-front.png"), project.id));
  Book b = book();
  const ProseCoverSession first = prepare(b);
  EXPECT_EQ(first.paginationStatus.kind, CoverPaginationStatusKind::automatic) << "no cache yet: rendered";
  EXPECT_GT(first.automaticPageCount, 0);
  // The old cover picture matched the stored copy by name and bytes: nothing uploaded.
  EXPECT_EQ(first.composition.front.assetId, copy.id.toString());
  EXPECT_EQ(assets().size(), 1u);

  // Stored with its cache, the same book is not rendered again.
  b.printCoverJson = ProseCoverService::encodeComposition(first.composition);
  const ProseCoverSession again = prepare(b);
  EXPECT_EQ(again.paginationStatus.kind, CoverPaginationStatusKind::cached);
  EXPECT_EQ(again.automaticPageCount, first.automaticPageCount);
  EXPECT_EQ(again.inputFingerprint, first.inputFingerprint);

  // A scene that changed on the server makes the cache stale: counted afresh.
  write(QStringLiteral("The lamps came on one by one along the quay. A gull answered from the mast."));
  const ProseCoverSession changed = prepare(b);
  EXPECT_EQ(changed.paginationStatus.kind, CoverPaginationStatusKind::automatic);
  EXPECT_NE(changed.inputFingerprint, first.inputFingerprint);
  EXPECT_EQ(served->count(QStringLiteral("projects.getChaptersAndScenesForDraft")), 3);
}

TEST_F(WorkflowOverLocalServer, AnOldCoverPictureWithoutACopyIsUploadedOnceAndUsedAfterwards) {
  QV_REQUIRE_INSTALLED(haveFonts(), "assets/fonts (scripts/setup copies them)");
  web->files[kOldFront] = pngOf(Qt::darkMagenta);
  const ProseCoverSession first = prepare(book());
  std::vector<IllustrationAsset> held = assets();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(first.composition.front.assetId, held[0].id.toString());
  EXPECT_EQ(held[0].originalFileName, "harbour-front.png");
  EXPECT_EQ(QImage::fromData(server.upload(held[0].storagePath.section(u'/', -1)).body).pixelColor(1, 1), QColor(Qt::darkMagenta));
  // Prepared again, the uploaded copy is found.
  const ProseCoverSession again = prepare(book());
  EXPECT_EQ(again.composition.front.assetId, held[0].id.toString());
  EXPECT_EQ(assets().size(), 1u);
}

// A save refused once (as a hosted server refuses a book changed meanwhile) goes back to the designer
// with the edit kept; the next save reaches the server, which keeps the composition and the pictures.
TEST_F(WorkflowOverLocalServer, AFailedSaveGoesBackToTheEditAndTheNextSendsPrintSizePictures) {
  QV_REQUIRE_INSTALLED(haveFonts(), "assets/fonts (scripts/setup copies them)");
  web->files[kOldFront] = pngOf(Qt::darkCyan);
  FakeServer faults;
  qvtest::LocalBacking::passThrough(faults, server);
  auto viaFront = qvtest::signInTo(server, QStringLiteral("mira.okonkwo@example.test"), QStringLiteral("Quiet#Harbour7"),
                                   faults.apiUrl());
  ProseCoverService overFront{
      std::make_shared<DefaultProseCoverBackend>(
          viaFront->client.get(), web, [] { return std::vector<BookFormat>{}; },
          [] { return std::optional<QString>(QStringLiteral("Mira Okonkwo-Lind")); },
          [](Book) -> QCoro::Task<void> { co_return; }, fonts),
      fonts, clock};
  faults.expect(QStringLiteral("coverComposition"), QStringLiteral("saveProseCover"),
                FakeServer::Reply::envelope(409, "ServerpodException", "{\"message\":\"The book changed.\"}"));
  QWidget window;
  window.resize(1400, 900);
  window.show();
  QCoro::Task<void> flow = overFront.design(&window, Theme::classic(), book());

  CoverComposerDialog* designer = nullptr;
  ASSERT_TRUE(qvtest::pumpUntil(
      [&] { return (designer = qobject_cast<CoverComposerDialog*>(DialogHost::of(&window)->topDialog())); },
      std::chrono::seconds(60)));
  CoverComposition edited = designer->controller()->composition();
  edited.front.background = QStringLiteral("#113355");
  designer->controller()->updateComposition(edited);
  designer->apply();

  CoverOperationDialog* saving = nullptr;
  ASSERT_TRUE(qvtest::pumpUntil([&] {
    saving = qobject_cast<CoverOperationDialog*>(DialogHost::of(&window)->topDialog());
    return saving && saving->backButton()->isVisibleTo(saving);
  }, std::chrono::seconds(60)));
  saving->backButton()->click();

  CoverComposerDialog* reopened = nullptr;
  ASSERT_TRUE(qvtest::pumpUntil([&] {
    reopened = qobject_cast<CoverComposerDialog*>(DialogHost::of(&window)->topDialog());
    return reopened && reopened != designer;
  }));
  EXPECT_EQ(reopened->controller()->composition().front.background, QStringLiteral("#113355")) << "the edit is kept";
  reopened->apply();
  qvtest::await(std::move(flow), std::chrono::seconds(60));

  const auto saves = faults.callsOf(QStringLiteral("coverComposition"), QStringLiteral("saveProseCover"));
  ASSERT_EQ(saves.size(), 2);
  const Json sent = parseJson(saves[1].raw);
  EXPECT_EQ(sent.at("bookId"), book().id.toString().toStdString());
  const QImage front = QImage::fromData(bytesOf(sent.at("frontPng")), "PNG");
  const QImage back = QImage::fromData(bytesOf(sent.at("backPng")), "PNG");
  // Each surface at 300 dpi of the trim the book's format gives (8.5 x 11 in by default).
  const double widthPt = sent.at("trimWidthPt").get<double>(), heightPt = sent.at("trimHeightPt").get<double>();
  EXPECT_EQ(QSizeF(widthPt, heightPt), QSizeF(612, 792));
  const QSize atPrintSize(qRound(widthPt / 72 * 300), qRound(heightPt / 72 * 300));
  EXPECT_EQ(front.size(), atPrintSize);
  EXPECT_EQ(back.size(), atPrintSize);

  // What the server keeps: the composition with the edit, and both pictures among its uploads.
  const std::vector<Book> books = qvtest::await(author->client->projects.getBooksForProject(project.id));
  ASSERT_EQ(books.size(), 1u);
  const Book& kept = books.front();
  ASSERT_TRUE(kept.printCoverJson);
  const auto stored = ProseCoverService::decodeComposition(*kept.printCoverJson);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->front.background, QStringLiteral("#113355"));
  ASSERT_TRUE(kept.frontCoverPath && kept.backCoverPath);
  EXPECT_NE(*kept.frontCoverPath, kOldFront);
  EXPECT_EQ(QImage::fromData(server.upload(kept.frontCoverPath->section(u'/', -1)).body).size(), atPrintSize);
  EXPECT_EQ(QImage::fromData(server.upload(kept.backCoverPath->section(u'/', -1)).body).size(), atPrintSize);
}

}  // namespace
}  // namespace qv::prose_cover_end_to_end
