#include "studio/prose_cover/default_prose_cover_backend.h"

#include "client/protocol/client.h"
#include "platform/json/json.h"
#include "studio/services/http_get_service.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

namespace qv {
namespace {

// The web as a table of addresses; any other address does not answer.
class TableWeb final : public HttpGetService {
 public:
  std::map<QString, HttpGetReply> replies;
  QStringList asked;
  QCoro::Task<HttpGetReply> get(QUrl url) override {
    asked << url.toString();
    const auto it = replies.find(url.toString());
    if (it == replies.end()) throw Error(QStringLiteral("unreachable"));
    HttpGetReply reply = it->second;
    co_return reply;
  }
};

struct BackendFixture {
  qvtest::FakeServer server;
  Client client{server.apiUrl().toString()};
  std::shared_ptr<TableWeb> web = std::make_shared<TableWeb>();
  std::vector<Book> savedCallbacks;
  DefaultProseCoverBackend backend{&client,
                                   web,
                                   [] { return std::vector<BookFormat>{}; },
                                   [] { return std::optional<QString>(QStringLiteral("Ines Calder")); },
                                   [this](Book book) -> QCoro::Task<void> {
                                     savedCallbacks.push_back(book);
                                     co_return;
                                   },
                                   nullptr};

  template <class T>
  T await(QCoro::Task<T> task) {
    return qvtest::await(std::move(task), std::chrono::seconds(30));
  }
};

TEST(DefaultProseCoverBackend, DownloadsGiveTheBodyOfASuccessAndNothingOtherwise) {
  BackendFixture f;
  f.web->replies[QStringLiteral("https://pictures.example/front.png")] = {200, QByteArrayLiteral("front")};
  f.web->replies[QStringLiteral("https://quorvanta.com/images/uploads/covers/back.png")] = {204, QByteArray()};
  f.web->replies[QStringLiteral("https://pictures.example/gone.png")] = {404, QByteArrayLiteral("missing")};
  f.web->replies[QStringLiteral("https://pictures.example/moved.png")] = {302, QByteArrayLiteral("elsewhere")};
  const std::pair<const char*, std::optional<QByteArray>> cases[] = {
      {"https://pictures.example/front.png", QByteArrayLiteral("front")},
      {"back.png", QByteArray()},  // a stored name is read from the covers' address
      {"https://pictures.example/gone.png", std::nullopt},
      {"https://pictures.example/moved.png", std::nullopt},
      {"https://nowhere.example/x.png", std::nullopt},
      {"file:///etc/hosts", std::nullopt},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(f.await(f.backend.download(QString::fromLatin1(path))), expected);
  }
  EXPECT_EQ(f.web->asked.value(1), QStringLiteral("https://quorvanta.com/images/uploads/covers/back.png"));
}

TEST(DefaultProseCoverBackend, ReadsTheMatterPagesInTheirOrderAndEverySceneText) {
  BackendFixture f;
  Json pages = Json::array();
  for (int order : {2, 0, 1}) {
    FrontMatterPage page{};
    page.sortOrder = order;
    page.content = QStringLiteral("page %1").arg(order);
    pages.push_back(toJson(page));
  }
  f.server.expect(QStringLiteral("frontMatter"), QStringLiteral("getPagesForBook"),
                  qvtest::FakeServer::Reply::json(dumpJson(pages)));
  Book book{};
  const std::vector<FrontMatterPage> read = f.await(f.backend.loadFrontMatter(book));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].sortOrder, 0);
  EXPECT_EQ(read[1].sortOrder, 1);
  EXPECT_EQ(read[2].sortOrder, 2);

  Scene first{}, second{}, third{};
  Chapter one{}, two{}, bare{};
  one.scenes = std::vector<Scene>{first, second};
  two.scenes = std::vector<Scene>{third};
  f.server.handle(QStringLiteral("projects"), QStringLiteral("getSceneContent"), [&](const qvtest::FakeServer::Call& call) {
    const QString id = jsonToQString(parseJson(call.raw).at("sceneId").get<std::string>());
    if (id == third.id.toString()) return qvtest::FakeServer::Reply::json("null");
    return qvtest::FakeServer::Reply::json(dumpJson(Json("text of " + id.toStdString())));
  });
  const SceneContents contents = f.await(f.backend.loadSceneContent({one, two, bare}));
  EXPECT_EQ(f.server.callsOf(QStringLiteral("projects"), QStringLiteral("getSceneContent")).size(), 3);
  EXPECT_EQ(contents.at(first.id), QStringLiteral("text of ") + first.id.toString());
  EXPECT_EQ(contents.at(second.id), QStringLiteral("text of ") + second.id.toString());
  EXPECT_EQ(contents.at(third.id), std::nullopt);
}

TEST(DefaultProseCoverBackend, SavesWithTheBooksLastUpdateAndTellsOfTheSavedBook) {
  BackendFixture f;
  Book book{};
  book.title = QStringLiteral("The Salt Road");
  book.updatedAt = Timestamp::parseIso(QStringView(u"2026-03-04T05:06:07.089Z"));
  Book answer = book;
  answer.printCoverJson = QStringLiteral("{\"version\":2}");
  f.server.expect(QStringLiteral("coverComposition"), QStringLiteral("saveProseCover"),
                  qvtest::FakeServer::Reply::json(dumpJson(toJson(answer))));
  const Book saved = f.await(f.backend.saveCover(book, QStringLiteral("{\"version\":2}"), QByteArrayLiteral("F"),
                                                 std::nullopt, 432, 648));
  EXPECT_EQ(saved.printCoverJson, answer.printCoverJson);
  const auto calls = f.server.callsOf(QStringLiteral("coverComposition"), QStringLiteral("saveProseCover"));
  ASSERT_EQ(calls.size(), 1);
  const Json sent = parseJson(calls[0].raw);
  EXPECT_EQ(sent.at("bookId"), book.id.toString().toStdString());
  EXPECT_EQ(sent.at("printCoverJson"), "{\"version\":2}");
  EXPECT_EQ(sent.at("expectedUpdatedAt"), "2026-03-04T05:06:07.089Z");
  EXPECT_EQ(sent.at("trimWidthPt"), 432.0);
  EXPECT_TRUE(sent.at("backPng").is_null());

  f.await(f.backend.coverSaved(saved));
  ASSERT_EQ(f.savedCallbacks.size(), 1u);
  EXPECT_EQ(f.savedCallbacks[0].printCoverJson, answer.printCoverJson);
  EXPECT_EQ(f.backend.authorName(), QStringLiteral("Ines Calder"));
}

}  // namespace
}  // namespace qv
