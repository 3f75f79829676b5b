#pragma once

// The illustration dialogs over the local server in this process, whose image relay asks a small image
// model on the loopback address. The project, its character sheets, style bibles and approved pictures
// are made through the server's own calls, and a test reads back what the server stored: the assets,
// their uploads and the log of each generation. Faults only: FaultyPainter's model (the double) fails
// with a 500 or holds its answer back on request.

#include "tests/studio/tools/tools_over_local_server.h"
#include "tests/support/server_double/fake_server.h"

#include "client/protocol/definitions/character_sheet.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/illustration_generation_history.h"
#include "client/protocol/definitions/illustration_generation_result.h"
#include "client/protocol/definitions/illustration_provenance.h"
#include "client/protocol/definitions/style_bible.h"
#include "client/protocol/definitions/visual_records.h"
#include "client/protocol/definitions/visual_trait.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/services/http_get_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace qvtest {

// The image model that paints small gradients; it keeps the bodies of the image requests it was sent.
struct PaintingModel : ImageStub {
  QString modelBase() const { return painter.baseUrl(); }
  std::vector<qv::Json> imageRequests() const {
    std::vector<qv::Json> out;
    for (const auto& r : painter.requests)
      if (r.path == QStringLiteral("/v1/images/generations")) out.push_back(qv::parseJson(r.body));
    return out;
  }
};

// An image model that paints as FakeLocalModel does, and on request fails the next requests with a
// 500 or holds the next answer back.
struct FaultyPainter {
  FakeServer painter;
  int failuresLeft = 0;
  int holdNextMs = 0;

  FaultyPainter() {
    painter.handle(QStringLiteral("v1/images/generations"), QString(), [this](const FakeServer::Call& call) {
      FakeServer::Reply reply;
      if (failuresLeft > 0) {
        --failuresLeft;
        reply = FakeServer::Reply::statusOnly(500, "{\"message\":\"The art service is busy\"}");
      } else {
        const qv::Json asked = qv::parseJson(call.raw);
        reply = FakeServer::Reply::json(FakeLocalModel::images(int(asked.value("n", qint64(1))),
                                                               qv::jsonToQString(asked.value("size", std::string()))));
      }
      reply.delayMs = std::exchange(holdNextMs, 0);
      return reply;
    });
  }
  QString modelBase() const { return painter.apiUrl().toString().chopped(1); }
  std::vector<qv::Json> imageRequests() const {
    std::vector<qv::Json> out;
    for (const auto& call : painter.callsOf(QStringLiteral("v1/images/generations"), QString()))
      out.push_back(qv::parseJson(call.raw));
    return out;
  }
};

// "endpoint.method" of every call the local server answered, in order.
struct ServedCalls {
  std::shared_ptr<QStringList> served = std::make_shared<QStringList>();
};

template <class Model>
class IllustrationsOverLocalServer : public Model, public ServedCalls, public StudioOverLocalServer {
 protected:
  IllustrationsOverLocalServer() : StudioOverLocalServer(options(Model::modelBase(), served)) {}

  qv::Project project;
  qv::IllustrationImages images{std::make_shared<qv::HttpGetService>()};

  void SetUp() override {
    StudioOverLocalServer::SetUp();
    restart();
    project = currentProject();
  }

  static qv::server::LocalServerOptions options(const QString& base, const std::shared_ptr<QStringList>& log) {
    auto made = paintingWith(base);
    made.callLog = [log](const QString& call, int) { log->append(call); };
    return made;
  }

  // A character sheet of the project with these traits (key, value), made through the server's call.
  qv::CharacterSheet sheet(const QString& name, const std::vector<std::pair<QString, QString>>& traits = {}) {
    qv::CharacterSheet s{};
    s.projectId = project.id;
    s.name = name;
    s.createdAt = author->clock.now();
    std::vector<qv::VisualTrait> made;
    for (const auto& [key, value] : traits) {
      qv::VisualTrait t{};
      t.characterSheetId = s.id;
      t.kind = QStringLiteral("appearance");
      t.key = key;
      t.value = value;
      t.createdAt = s.createdAt;
      made.push_back(t);
    }
    return await(client().illustration.saveCharacterSheet(project.id, s, made));
  }
  qv::StyleBible bible(const QString& name, const QString& artStyle) {
    qv::StyleBible b{};
    b.projectId = project.id;
    b.name = name;
    b.artStyle = artStyle;
    b.createdAt = author->clock.now();
    return await(client().illustration.saveStyleBible(project.id, b));
  }
  // Pictures the author made and approved earlier, as the studio offers them for reference (the server
  // makes at most four a request).
  std::vector<qv::IllustrationAsset> approvedPictures(int count) {
    std::vector<qv::IllustrationAsset> out;
    while (int(out.size()) < count) {
      const qv::IllustrationGenerationResult made = await(client().illustration.generate(
          project.id, QStringLiteral("A reed boat at the quay"), QStringLiteral("square"),
          std::min(4, count - int(out.size())), {}, {}, {}));
      for (const qv::IllustrationAsset& a : made.assets) out.push_back(await(client().illustration.approveAsset(a.id)));
    }
    return out;
  }
  // The author rejects a candidate in another window of theirs (the account StudioOverLocalServer made).
  void rejectElsewhere(const qv::Uuid& assetId) {
    const std::unique_ptr<StudioSession> other = signIn(QStringLiteral("wren.ashby@example.test"), QStringLiteral("Quiet#Harbour7"));
    await(other->client->illustration.rejectAsset(assetId));
  }

  // Every asset of the project as the server lists it, and the one of this id.
  std::vector<qv::IllustrationAsset> library() { return await(client().pictureBook.getAssetsForProject(project.id)); }
  std::optional<qv::IllustrationAsset> stored(const qv::Uuid& id) {
    for (const qv::IllustrationAsset& a : library())
      if (a.id == id) return a;
    return std::nullopt;
  }
  // The server's log of the project's generations, in the order they were made.
  std::vector<qv::IllustrationGenerationHistory> generationLog() {
    std::vector<qv::IllustrationGenerationHistory> out;
    for (const auto& row : server.store().ofProject(QStringLiteral("IllustrationGenerationHistory"), project.id.toString()))
      out.push_back(qv::fromJson<qv::IllustrationGenerationHistory>(row.json()));
    return out;
  }
  // The stored picture behind an upload's address, as the studio loads it.
  static QByteArray fetched(const QString& url) {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
    EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
    const QByteArray bytes = reply->readAll();
    delete reply;
    return bytes;
  }
  int callsServed(const char* call) const { return int(served->count(QString::fromLatin1(call))); }
  // The prompt the image model was last given.
  QString lastPrompt() const {
    const auto asked = Model::imageRequests();
    return asked.empty() ? QString() : qv::jsonToQString(asked.back().value("prompt", std::string()));
  }
};

}  // namespace qvtest
