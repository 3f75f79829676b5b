// The prose cover's backend: downloads from the web, and the book's matter pages, scene texts and cover
// save over the local server.

#include "studio/prose_cover/default_prose_cover_backend.h"

#include "client/protocol/client.h"
#include "platform/json/json.h"
#include "studio/services/http_get_service.h"
#include "tests/support/await_task.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/definitions/new_scene_request.h"
#include "tests/server/server_fixture.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>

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
  // The address is noted before the lookup, so `asked` also holds addresses that fail. A throw
  // inside the coroutine reaches the caller when the task is awaited. Returning a local copy
  // leaves the table entry whole, so the same address can be asked for again.
  QCoro::Task<HttpGetReply> get(QUrl url) override {
    asked << url.toString();
    const auto it = replies.find(url.toString());
    if (it == replies.end()) throw Error(QStringLiteral("unreachable"));
    HttpGetReply reply = it->second;
    co_return reply;
  }
};

// The backend with a client that reaches no server: only its downloads go out, to the table.
struct BackendFixture {
  Client client{QStringLiteral("http://127.0.0.1:9/")};
  std::shared_ptr<TableWeb> web = std::make_shared<TableWeb>();
  std::vector<Book> savedCallbacks;
  // Declared after `client` and `web` because members are built in declaration order and the
  // backend takes both. The last callback captures `this`, so a fixture has to stay where it was
  // made: in a copy it would still write to the first object's `savedCallbacks`.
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
  // Status 204 with no body still counts as a success: the expected result is an empty QByteArray,
  // which is not the same as nullopt.
  f.web->replies[QStringLiteral("https://quorvanta.com/images/uploads/covers/back.png")] = {204, QByteArray()};
  f.web->replies[QStringLiteral("https://pictures.example/gone.png")] = {404, QByteArrayLiteral("missing")};
  // A redirect that reaches the backend is not a success, so its body must not be taken for the
  // picture.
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
  // The cases share one fixture, so `asked` grows in case order and index 1 belongs to back.png.
  // value() gives an empty string when the index is out of range, so a request that was never made
  // fails the comparison instead of crashing.
  EXPECT_EQ(f.web->asked.value(1), QStringLiteral("https://quorvanta.com/images/uploads/covers/back.png"));
}

// The backend over the local server, which holds the book, its matter pages, its scene texts and the
// cover it saves.
class BackendOverLocalServer : public qvtest::LocalServerTest {
 protected:
  std::unique_ptr<qvtest::StudioSession> author;
  std::shared_ptr<TableWeb> web = std::make_shared<TableWeb>();
  std::vector<Book> savedCallbacks;
  // Uses a plain pointer to the client that `author` owns. Being declared later, the backend is
  // destroyed before the session.
  std::unique_ptr<DefaultProseCoverBackend> backend;
  Project project;
  Book book;

  void SetUp() override {
    author = signUp(QStringLiteral("ines.calder@example.test"));
    backend = std::make_unique<DefaultProseCoverBackend>(
        author->client.get(), web, [] { return std::vector<BookFormat>{}; },
        [] { return std::optional<QString>(QStringLiteral("Ines Calder")); },
        [this](Book saved) -> QCoro::Task<void> {
          savedCallbacks.push_back(saved);
          co_return;
        },
        nullptr);
    project = projectWithBook(*author);
    // A copy taken at set-up, which does not follow later changes on the server; storedBook()
    // reads those.
    book = project.books->front();
  }
  Client& client() { return *author->client; }
  template <class T>
  T await(QCoro::Task<T> task) {
    return qvtest::await(std::move(task), std::chrono::seconds(30));
  }
  // Looks the book up by id in a fresh answer from the server. If it is missing, the failure is
  // recorded without stopping and an empty Book comes back, so the calling test runs on.
  Book storedBook() {
    for (const Book& b : await(client().projects.getBooksForProject(project.id)))
      if (b.id == book.id) return b;
    ADD_FAILURE() << "the server holds no such book";
    return {};
  }
};

TEST_F(BackendOverLocalServer, ReadsTheMatterPagesInTheirOrderAndEverySceneText) {
  // Created out of order on purpose: a read in creation order would give 2, 0, 1 and fail at the
  // first comparison below.
  for (int order : {2, 0, 1}) {
    FrontMatterPage page{};
    page.bookId = book.id;
    page.pageType = FrontMatterPageType::dedication;
    page.sortOrder = order;
    page.content = QStringLiteral("page %1").arg(order);
    page.createdAt = Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch());
    await(client().frontMatter.createPage(page));
  }
  const std::vector<FrontMatterPage> read = await(backend->loadFrontMatter(book));
  ASSERT_EQ(read.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read[i].sortOrder, i);
    EXPECT_EQ(read[i].content, std::optional<QString>(QStringLiteral("page %1").arg(i)));
  }

  // Two written scenes in the first chapter, a chapter whose scene was never written, and a bare one.
  const Draft draft = book.drafts->front();
  const Chapter first = draft.chapters->front();
  NewSceneRequest more;
  more.chapterId = first.id;
  more.name = QStringLiteral("The Far Quay");
  ASSERT_TRUE(await(client().projects.createScene(more)));
  NewChapterRequest later;
  later.draftId = draft.id;
  later.title = QStringLiteral("Low Water");
  await(client().projects.createChapter(later));
  // Read again because `project` was fetched before the second scene and the second chapter were
  // created.
  const Project loaded = *await(client().projects.getAuthorCurrentProject(author->profile.id));
  std::vector<Chapter> chapters = *loaded.books->front().drafts->front().chapters;
  ASSERT_EQ(chapters.size(), 2u);
  ASSERT_EQ(chapters[0].scenes->size(), 2u);
  // The request named no scene, yet the new chapter is expected to come with one; it serves as the
  // unwritten scene.
  ASSERT_EQ(chapters[1].scenes->size(), 1u);
  const Scene one = (*chapters[0].scenes)[0], two = (*chapters[0].scenes)[1], unwritten = (*chapters[1].scenes)[0];
  for (const Scene& scene : {one, two}) {
    // In a raw string the \n stays a backslash and an n, which is the JSON escape for the line
    // break; only %1 is replaced, by the scene's title.
    const QString text = QStringLiteral(R"([{"insert":"text of %1\n"}])").arg(scene.title);
    ASSERT_TRUE(await(client().projects.saveSceneContent(scene.id, text, 3, 3, 20)));
  }
  // Built here and not on the server, with no scenes set. It checks that such a chapter is passed
  // over: two written scenes, one unwritten and none from here make the three entries expected
  // below.
  Chapter bare{};
  chapters.push_back(bare);
  const SceneContents contents = await(backend->loadSceneContent(chapters));
  EXPECT_EQ(contents.size(), 3u);
  EXPECT_EQ(contents.at(one.id), QStringLiteral(R"([{"insert":"text of %1\n"}])").arg(one.title));
  EXPECT_EQ(contents.at(two.id), QStringLiteral(R"([{"insert":"text of The Far Quay\n"}])"));
  // at() throws if the scene has no entry, so an unwritten scene must still be present. value_or
  // makes an absent text and an empty one compare as equal.
  EXPECT_EQ(contents.at(unwritten.id).value_or(QString()), await(client().projects.getSceneContent(unwritten.id)).value_or(QString()));
  EXPECT_FALSE(contents.at(unwritten.id).value_or(QString()).contains(QStringLiteral("text of")));
}

TEST_F(BackendOverLocalServer, SavesWithTheBooksLastUpdateAndTellsOfTheSavedBook) {
  QImage picture(8, 12, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QByteArray front;
  QBuffer buffer(&front);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  // Fetched just before the save so that it carries the server's current update mark. It is kept
  // unchanged, because the last step needs the same mark once it has become old.
  const Book before = storedBook();
  // 432 by 648 points is 6 by 9 inches at 72 points to the inch. No back picture is sent, so no
  // back path may come back.
  const Book saved = await(backend->saveCover(before, QStringLiteral("{\"version\":2}"), front, std::nullopt, 432, 648));
  EXPECT_EQ(saved.printCoverJson, std::optional<QString>("{\"version\":2}"));
  ASSERT_TRUE(saved.frontCoverPath);
  EXPECT_FALSE(saved.backCoverPath);
  // The server keeps the cover and the picture, and a newer mark.
  const Book stored = storedBook();
  EXPECT_EQ(stored.printCoverJson, std::optional<QString>("{\"version\":2}"));
  EXPECT_EQ(stored.frontCoverPath, saved.frontCoverPath);
  EXPECT_NE(stored.updatedAt, before.updatedAt);
  // The last part of the path is the name under which the server keeps the upload; its bytes must
  // equal the PNG that was sent.
  const QString name = saved.frontCoverPath->section(u'/', -1);
  EXPECT_EQ(server.upload(name).body, front);

  await(backend->coverSaved(saved));
  // One call after both saveCover and coverSaved: the pair tells of the saved book once, not
  // twice.
  ASSERT_EQ(savedCallbacks.size(), 1u);
  EXPECT_EQ(savedCallbacks[0].printCoverJson, saved.printCoverJson);
  EXPECT_EQ(backend->authorName(), QStringLiteral("Ines Calder"));

  // A save that still carries the old mark is refused: the cover was changed elsewhere.
  EXPECT_ANY_THROW(await(backend->saveCover(before, QStringLiteral("{\"version\":3}"), front, std::nullopt, 432, 648)));
  // Read from the server again, since a refusal must also leave the stored version 2 in place.
  EXPECT_EQ(storedBook().printCoverJson, std::optional<QString>("{\"version\":2}"));
}

}  // namespace
}  // namespace qv
