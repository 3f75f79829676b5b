#pragma once

// A comic book the local server keeps, made through its own calls: the double hands the comic, asset and
// upload calls over to it (LocalBacking), and the studio's working state is opened on it on the fake
// clock, with the author's answers set by each test. Faults only: the double fails a call with a 500 or
// answers a refusal in another letter case than the server's.

#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/picture_book_page.h"
#include "client/protocol/definitions/picture_book_page_element.h"
#include "client/protocol/definitions/picture_book_spread.h"
#include "platform/json/json.h"
#include "studio/comic_book/comic_book_studio.h"
#include "studio/comic_book/comic_book_studio_state.h"
#include "studio/providers/comic_book_actions.h"
#include "studio/providers/comic_book_providers.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/picture_host.h"
#include "tests/support/server_double/local_backing.h"

#include <QColor>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string_view>

namespace qv::test::comic {

using namespace std::chrono_literals;

inline const Uuid kComicId = fixedId("c0c0c0c0-0000-4000-8000-00000000000c");
inline const Uuid kSpread1 = fixedId("51515151-0000-4000-8000-000000000001");
inline const Uuid kSpread2 = fixedId("52525252-0000-4000-8000-000000000002");
inline const Uuid kPageA = fixedId("9a9a9a9a-0000-4000-8000-00000000000a");
inline const Uuid kPageB = fixedId("9b9b9b9b-0000-4000-8000-00000000000b");
inline const Uuid kPageC = fixedId("9c9c9c9c-0000-4000-8000-00000000000c");
inline const Uuid kPanel1 = fixedId("d1d1d1d1-0000-4000-8000-000000000001");
inline const Uuid kPanel2 = fixedId("d2d2d2d2-0000-4000-8000-000000000002");
inline const Uuid kBalloon = fixedId("e1e1e1e1-0000-4000-8000-000000000001");
inline const Uuid kCaption = fixedId("e2e2e2e2-0000-4000-8000-000000000002");
inline const Uuid kArt = fixedId("e3e3e3e3-0000-4000-8000-000000000003");
// The colour of the harbour picture the fixture uploads.
inline const QColor kHarbourColor(200, 30, 160);
inline const Timestamp kMade = Timestamp::fromMillis(1'700'000'000'000);

inline ComicPanel panel(const Uuid& id, std::int64_t sortOrder, std::int64_t readingOrder, const char* geometry) {
  ComicPanel p{};
  p.id = id;
  p.pageId = kPageA;
  p.sortOrder = sortOrder;
  p.readingOrder = readingOrder;
  p.geometryJson = QString::fromLatin1(geometry);
  p.styleJson = QStringLiteral("{}");
  p.createdAt = kMade;
  return p;
}

inline ComicElement element(const Uuid& id, std::optional<Uuid> panelId, const char* type, std::int64_t sortOrder,
                            std::int64_t readingOrder, const QString& payload) {
  ComicElement e{};
  e.id = id;
  e.pageId = kPageA;
  e.panelId = panelId;
  e.type = QString::fromLatin1(type);
  e.sortOrder = sortOrder;
  e.readingOrder = readingOrder;
  e.geometryJson = QStringLiteral(R"({"x":0.1,"y":0.1,"width":0.5,"height":0.5,"rotationDegrees":0})");
  e.payloadJson = payload;
  e.createdAt = kMade;
  return e;
}

inline ComicBookPage page(const Uuid& id, const Uuid& spread, std::int64_t sortOrder) {
  ComicBookPage p{};
  p.id = id;
  p.spreadId = spread;
  p.sortOrder = sortOrder;
  p.createdAt = kMade;
  return p;
}

inline QString artPayload(const Uuid& asset) {
  return QStringLiteral(R"({"assetId":"%1","crop":{"x":0,"y":0,"width":1,"height":1}})").arg(asset.toString());
}

// Spread 1 (facing): page A with two panels (the left half, the right half), a balloon in panel 1,
// a caption on the page and artwork of `art` in panel 2; page B empty (no lists at all). Spread 2:
// page C with artwork of `art` too. Sent with spread 2 first: the studio sorts them.
inline Json sampleSpreads(const Uuid& art) {
  ComicBookSpread first{};
  first.id = kSpread1;
  first.documentId = kComicId;
  first.sortOrder = 0;
  first.layout = QStringLiteral("facing");
  first.createdAt = kMade;
  ComicBookPage a = page(kPageA, kSpread1, 0);
  a.panels = std::vector<ComicPanel>{
      panel(kPanel1, 0, 1, R"({"x":0.0,"y":0.0,"width":0.5,"height":1.0,"rotationDegrees":0})"),
      panel(kPanel2, 1, 0, R"({"x":0.5,"y":0.0,"width":0.5,"height":1.0,"rotationDegrees":0})")};
  a.elements = std::vector<ComicElement>{
      element(kBalloon, kPanel1, "balloon", 0, 0, QStringLiteral(R"({"text":"Hold the lantern!","shape":"speech"})")),
      element(kCaption, std::nullopt, "caption", 1, 1, QStringLiteral(R"({"text":"At the harbour"})")),
      element(kArt, kPanel2, "artwork", 2, 2, artPayload(art))};
  first.pages = std::vector<ComicBookPage>{a, page(kPageB, kSpread1, 1)};
  ComicBookSpread second{};
  second.id = kSpread2;
  second.documentId = kComicId;
  second.sortOrder = 1;
  second.createdAt = kMade;
  ComicBookPage c = page(kPageC, kSpread2, 0);
  ComicElement onC = element(fixedId("e4e4e4e4-0000-4000-8000-000000000004"), std::nullopt, "artwork", 0, 0,
                             artPayload(art));
  onC.pageId = kPageC;
  c.elements = std::vector<ComicElement>{onC};
  c.panels = std::vector<ComicPanel>{};
  second.pages = std::vector<ComicBookPage>{c};
  return Json::array({toJson(second), toJson(first)});
}

inline ComicBookDocument sampleComic() {
  ComicBookDocument d{};
  d.id = kComicId;
  d.projectId = kProjectId;
  d.title = QStringLiteral("The Lantern Keepers");
  d.trimWidthPt = 477;
  d.trimHeightPt = 738;
  d.safeMarginPt = 0;
  d.defaultBackground = QStringLiteral("#FFF8E7");
  d.createdAt = kMade;
  return d;
}

struct ComicFixture : ManuscriptFixture {
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
  // The project's two illustrations as the server stored their uploads; the sample layout shows the
  // harbour twice.
  IllustrationAsset harbour, lighthouse;
  QStringList notices;
  bool confirm = true;
  QStringList confirmed;
  std::optional<QString> conflictAnswer;
  int conflictAsked = 0;
  std::optional<std::pair<QString, QByteArray>> pickedFile;
  std::optional<QString> inUseAnswer;
  std::optional<bool> offeredReplace;
  int inUseCount = 0;
  std::optional<Uuid> replacement;
  std::optional<QString> altTextAnswer;
  std::optional<ComicStoryAssistRequest> storyRequest;
  std::function<void(std::function<void(ComicSpreads)>)> storyAnswer;
  std::unique_ptr<ComicBookStudioState> s;
  // The state of a studio the test opened in a tab, when there is one.
  ComicBookStudioState* shown = nullptr;
  const ComicBookStudioState& current() const { return shown ? *shown : *s; }

  explicit ComicFixture(bool withSpreads = true) {
    for (const char* method : {"getDocumentsForProject", "getDocument", "getSpreads", "createDocument", "saveDocumentLayout"})
      backing.route(QStringLiteral("comicBook"), QString::fromLatin1(method), {});
    for (const char* method : {"getAssetsForProject", "updateAssetAltText", "deleteAsset"})
      backing.route(QStringLiteral("pictureBook"), QString::fromLatin1(method), {});
    backing.route(QStringLiteral("fileUpload"), QStringLiteral("uploadPictureBookIllustration"), {});
    // What a save reloads besides the comic: its progress and the day's word goal.
    backing.route(QStringLiteral("creativeProgress"), QStringLiteral("getCreativeProgress"), {});
    backing.route(QStringLiteral("projects"), QStringLiteral("getTodaysWordGoal"), {});
    harbour = upload(QStringLiteral("harbour.png"), qvtest::pngBytes(kHarbourColor));
    lighthouse = upload(QStringLiteral("lighthouse.png"), qvtest::pngBytes(Qt::darkBlue));
    Json create = Json::object();
    create["document"] = toJson(sampleComic());
    EXPECT_TRUE(backing.call(QStringLiteral("comicBook"), QStringLiteral("createDocument"), create));
    if (withSpreads) storeLayout(sampleSpreads(harbour.id));
  }

  // An illustration of the project uploaded as the studio uploads one.
  IllustrationAsset upload(const QString& name, const QByteArray& bytes) {
    Json args = Json::object();
    args["projectId"] = kProjectId.toString().toStdString();
    args["fileName"] = name.toStdString();
    Json list = Json::array();
    for (const char b : bytes) list.push_back(int(static_cast<unsigned char>(b)));
    args["fileBytes"] = std::move(list);
    const std::optional<Json> made = backing.call(QStringLiteral("fileUpload"), QStringLiteral("uploadPictureBookIllustration"), args);
    EXPECT_TRUE(made) << name.toStdString();
    return made ? fromJson<IllustrationAsset>(*made) : IllustrationAsset{};
  }
  // One call as the author, from another device: the answer, or nothing when the server refused it.
  std::optional<Json> elsewhere(const char* endpoint, const char* method, Json args) {
    return backing.call(QString::fromLatin1(endpoint), QString::fromLatin1(method), std::move(args));
  }
  // The comic as the server holds it.
  ComicBookDocument storedDocument() {
    const std::optional<Json> got = elsewhere("comicBook", "getDocument", Json{{"documentId", kComicId.toString().toStdString()}});
    EXPECT_TRUE(got && got->is_object());
    return got && got->is_object() ? fromJson<ComicBookDocument>(*got) : ComicBookDocument{};
  }
  // The comic's layout saved from another device on the version the server holds, as given.
  void storeLayout(const Json& spreads) {
    Json args = Json::object();
    args["document"] = toJson(storedDocument());
    args["spreads"] = spreads;
    EXPECT_TRUE(elsewhere("comicBook", "saveDocumentLayout", std::move(args))) << "the layout was refused";
  }
  // The comic saved again from another device, as it stands: the stored version moves on.
  void savedElsewhere() {
    Json spreads = Json::array();
    for (const ComicBookSpread& spread : stored()) spreads.push_back(toJson(spread));
    storeLayout(spreads);
  }
  // The next call of the method fails as a server in trouble fails it.
  void failMethod(const char* method) {
    const std::string_view m(method);
    const char* endpoint = m == "uploadPictureBookIllustration" ? "fileUpload"
                           : (m == "updateAssetAltText" || m == "deleteAsset" || m == "getAssetsForProject")
                               ? "pictureBook"
                               : "comicBook";
    server.expect(QString::fromLatin1(endpoint), QString::fromLatin1(method),
                  qvtest::FakeServer::Reply::statusOnly(500, "{\"message\":\"server trouble\"}"));
  }

  ComicBookStudioQuestions questions() {
    ComicBookStudioQuestions q;
    q.confirmRemoval = [this](QString title, QString) -> QCoro::Task<bool> {
      confirmed << title;
      co_return confirm;
    };
    q.resolveConflict = [this]() -> QCoro::Task<std::optional<QString>> {
      ++conflictAsked;
      co_return conflictAnswer;
    };
    q.notify = [this](const QString& text) { notices << text; };
    q.pickImage = [this]() -> QCoro::Task<std::optional<std::pair<QString, QByteArray>>> { co_return pickedFile; };
    q.askAltText = [this](IllustrationAsset) -> QCoro::Task<std::optional<QString>> { co_return altTextAnswer; };
    q.resolveAssetInUse = [this](int count, bool canReplace) -> QCoro::Task<std::optional<QString>> {
      inUseCount = count;
      offeredReplace = canReplace;
      co_return inUseAnswer;
    };
    q.chooseReplacement = [this](std::vector<IllustrationAsset>) -> QCoro::Task<std::optional<Uuid>> {
      co_return replacement;
    };
    q.storyAssist = [this](ComicStoryAssistRequest request,
                           std::function<void(ComicSpreads)> accept) -> QCoro::Task<void> {
      storyRequest = request;
      if (storyAnswer) storyAnswer(accept);
      co_return;
    };
    return q;
  }

  void open() {
    const ComicBookSnapshot latest = await(ComicBookActions::fetchLatest(ref(), kComicId));
    s = std::make_unique<ComicBookStudioState>(ref(), clock, latest.document, latest.spreads, questions());
    s->setAssets(await(c().future(comicBookAssetsProvider(kProjectId))));
  }
  qsizetype saves() const { return server.callsOf(QStringLiteral("comicBook"), QStringLiteral("saveDocumentLayout")).size(); }
  Json lastSavedDocument() const {
    const auto calls = server.callsOf(QStringLiteral("comicBook"), QStringLiteral("saveDocumentLayout"));
    return calls.isEmpty() ? Json() : parseJson(calls.last().raw).at("document");
  }
  // The comic's spreads as the server holds them, in their order.
  std::vector<ComicBookSpread> stored() {
    std::vector<ComicBookSpread> out;
    const std::optional<Json> got = elsewhere("comicBook", "getSpreads", Json{{"documentId", kComicId.toString().toStdString()}});
    EXPECT_TRUE(got);
    if (got)
      for (const Json& j : *got) out.push_back(fromJson<ComicBookSpread>(j));
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
    return out;
  }
  // The ids of the project's illustrations the server holds.
  std::vector<Uuid> storedAssets() {
    std::vector<Uuid> out;
    const std::optional<Json> got =
        elsewhere("pictureBook", "getAssetsForProject", Json{{"projectId", kProjectId.toString().toStdString()}});
    EXPECT_TRUE(got);
    if (got)
      for (const Json& j : *got) out.push_back(fromJson<IllustrationAsset>(j).id);
    return out;
  }
  bool idle() {
    return pumpUntil([&] { return !s->saving() && !s->autosave().saving(); });
  }
  // The working page with this id.
  const ComicBookPage* pageOf(const Uuid& id) const {
    for (const auto& spread : current().spreads())
      for (const auto& p : *spread.pages)
        if (p.id == id) return &p;
    return nullptr;
  }
  const ComicElement* elementOf(const Uuid& pageId, const Uuid& id) const {
    for (const auto& e : *pageOf(pageId)->elements)
      if (e.id == id) return &e;
    return nullptr;
  }
};

// The comic opened in its tab, in a shown window.
struct TabFixture : ComicFixture {
  QWidget window;
  ComicBookStudio* tab = nullptr;

  explicit TabFixture(bool withSpreads = true) : ComicFixture(withSpreads) {
    window.resize(1280, 800);
    window.show();
  }
  LoadedComicBookStudio* openTab() {
    tab = new ComicBookStudio(ref(), kComicId, QStringLiteral("comicBook-1"), nullptr, &window);
    tab->resize(1280, 800);
    tab->show();
    EXPECT_TRUE(pumpUntil([&] { return tab->loaded() != nullptr; })) << tab->message().toStdString();
    if (tab->loaded()) shown = &tab->loaded()->state();
    return tab->loaded();
  }
  bool enabled(const char* tooltip) {
    QToolButton* b = tab->loaded()->toolButton(QString::fromLatin1(tooltip));
    EXPECT_NE(b, nullptr) << tooltip;
    return b && b->isEnabled();
  }
};

}  // namespace qv::test::comic
