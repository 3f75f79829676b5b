#pragma once

// The community pages against the server double: a signed-in author, the directory's public
// authors, the author's favourites, and a blog with its posts that the double keeps and changes as
// the server would. A test scripts a failure or a late answer with expect() before the call.

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/blog_post.h"
#include "client/protocol/definitions/blog_post_status.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/blog_provider.h"
#include "studio/providers/server_client_provider.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"

#include <QList>

#include <functional>
#include <QUrl>

#include <optional>
#include <vector>

namespace qvtest {

inline constexpr const char* kMe = "11111111-1111-4111-8111-111111111111";
inline constexpr const char* kAda = "22222222-2222-4222-8222-222222222222";
inline constexpr const char* kBram = "33333333-3333-4333-8333-333333333333";
inline constexpr const char* kBlogId = "44444444-4444-4444-8444-444444444444";

inline qv::Uuid uuid(const char* text) { return qv::Uuid::parse(QString::fromLatin1(text)); }

inline qv::AuthorProfile author(const char* id, std::optional<QString> penName) {
  qv::AuthorProfile p;
  p.id = uuid(id);
  p.authUserId = uuid("00000000-0000-4000-8000-000000000009");
  p.penName = std::move(penName);
  p.isPublic = true;
  return p;
}

template <class T>
QByteArray recordBody(const T& record) {
  return qv::dumpJson(qv::toJson(record));
}
template <class T>
QByteArray listBody(const std::vector<T>& records) {
  qv::Json out = qv::Json::array();
  for (const T& r : records) out.push_back(qv::toJson(r));
  return qv::dumpJson(out);
}

inline qv::Json argsOf(const FakeServer::Call& call) { return qv::parseJson(call.raw); }

// Records the tabs the pages ask the workspace for.
class RecordingTabOpener : public qv::WorkspaceTabOpener {
 public:
  QList<qv::WorkspaceTab> opened;
  void openTab(const qv::WorkspaceTab& tab) override { opened << tab; }
  void closeTab(const QString&) override {}
  void selectPictureBookPage(const qv::Uuid&, const qv::Uuid&) override {}
  void setPictureBookPage(const qv::Uuid&, std::optional<qv::Uuid>) override {}
};

struct SocialFixture {
  FakeServer server;
  qv::FakeClock clock;
  qv::Client client{server.apiUrl().toString(), &clock};
  std::shared_ptr<RecordingTabOpener> tabs = std::make_shared<RecordingTabOpener>();
  qv::AuthorProfile me = author(kMe, QStringLiteral("Quill Marren"));
  std::optional<QUrl> site = QUrl(QStringLiteral("https://quorvanta.example"));
  qv::AvatarImageLoader loader;
  qv::state::Container container{{
      qv::serverClientProvider.overrideWithValue(&client),
      qv::clockProvider.overrideWithValue(&clock),
      qv::authorProfileProvider.overrideWith([this](qv::state::Ref&) { return readyTask(me); }),
      qv::blogSiteProvider.overrideWith([this](qv::state::Ref&) { return site; }),
      qv::avatarImageLoaderProvider.overrideWithValue(&loader),
      qv::workspaceTabOpenerProvider.overrideWithValue(std::shared_ptr<qv::WorkspaceTabOpener>(tabs)),
  }};

  // What the double serves.
  std::vector<qv::AuthorProfile> publicAuthors;
  std::vector<qv::AuthorProfile> favorites;
  std::optional<qv::Blog> blog;
  std::vector<qv::BlogPost> posts;
  int nextPost = 1;

  SocialFixture() {
    server.handle("social", "getPublicAuthors", [this](const FakeServer::Call&) { return FakeServer::Reply::json(listBody(publicAuthors)); });
    server.handle("social", "getPublicAuthorById", [this](const FakeServer::Call& call) {
      const QString id = QString::fromStdString(argsOf(call).at("authorId").get<std::string>());
      for (const auto& a : publicAuthors)
        if (a.id.toString() == id) return FakeServer::Reply::json(recordBody(a));
      return FakeServer::Reply::json("null");
    });
    server.handle("social", "getMyFavorites", [this](const FakeServer::Call&) { return FakeServer::Reply::json(listBody(favorites)); });
    server.handle("social", "favoriteAuthor", [this](const FakeServer::Call& call) {
      const QString id = QString::fromStdString(argsOf(call).at("favoritedAuthorId").get<std::string>());
      for (const auto& a : publicAuthors)
        if (a.id.toString() == id) favorites.push_back(a);
      return FakeServer::Reply::json("null");
    });
    server.handle("social", "unfavoriteAuthor", [this](const FakeServer::Call& call) {
      const QString id = QString::fromStdString(argsOf(call).at("favoritedAuthorId").get<std::string>());
      std::erase_if(favorites, [&](const qv::AuthorProfile& a) { return a.id.toString() == id; });
      return FakeServer::Reply::json("null");
    });
    server.handle("blog", "getMyBlog", [this](const FakeServer::Call&) {
      return FakeServer::Reply::json(blog ? recordBody(*blog) : QByteArray("null"));
    });
    server.handle("blog", "getMyPosts", [this](const FakeServer::Call&) { return FakeServer::Reply::json(listBody(posts)); });
    server.handle("blog", "createBlog", [this](const FakeServer::Call& call) {
      const qv::Json args = argsOf(call);
      qv::Blog made;
      made.id = uuid(kBlogId);
      made.authorId = me.id;
      made.title = QString::fromStdString(args.at("title").get<std::string>());
      if (!args.at("description").is_null()) made.description = QString::fromStdString(args.at("description").get<std::string>());
      made.slug = made.title.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
      blog = made;
      return FakeServer::Reply::json(recordBody(made));
    });
    server.handle("blog", "updateBlog", [this](const FakeServer::Call& call) {
      const qv::Json args = argsOf(call);
      blog->title = QString::fromStdString(args.at("title").get<std::string>());
      blog->slug = QString::fromStdString(args.at("slug").get<std::string>());
      blog->isPublic = args.at("isPublic").get<bool>();
      return FakeServer::Reply::json(recordBody(*blog));
    });
    server.handle("blog", "createPost", [this](const FakeServer::Call&) {
      qv::BlogPost post;
      post.id = qv::Uuid::parse(QStringLiteral("55555555-5555-4555-8555-5555555555%1").arg(nextPost++, 2, 10, QLatin1Char('0')));
      post.blogId = uuid(kBlogId);
      post.title = QStringLiteral("Untitled Post");
      posts.push_back(post);
      return FakeServer::Reply::json(recordBody(post));
    });
    server.handle("blog", "updatePost", [this](const FakeServer::Call& call) {
      const qv::Json args = argsOf(call);
      qv::BlogPost* post = find(QString::fromStdString(args.at("postId").get<std::string>()));
      if (!post) return FakeServer::Reply::statusOnly(404);
      post->title = QString::fromStdString(args.at("title").get<std::string>());
      post->body = QString::fromStdString(args.at("body").get<std::string>());
      post->updatedAt = nextRevision();
      return FakeServer::Reply::json(recordBody(*post));
    });
    for (const bool publish : {true, false}) {
      server.handle("blog", publish ? "publishPost" : "unpublishPost", [this, publish](const FakeServer::Call& call) {
        qv::BlogPost* post = find(QString::fromStdString(argsOf(call).at("postId").get<std::string>()));
        if (!post) return FakeServer::Reply::statusOnly(404);
        post->status = publish ? qv::BlogPostStatus::published : qv::BlogPostStatus::draft;
        if (publish) post->publishedAt = qv::Timestamp::parseIso(QStringLiteral("2025-03-07T22:30:00.000Z"));
        else post->publishedAt.reset();
        return FakeServer::Reply::json(recordBody(*post));
      });
    }
    server.handle("blog", "deletePost", [this](const FakeServer::Call& call) {
      const QString id = QString::fromStdString(argsOf(call).at("postId").get<std::string>());
      std::erase_if(posts, [&](const qv::BlogPost& p) { return p.id.toString() == id; });
      return FakeServer::Reply::json("null");
    });
  }

  // A new stored version, later than every one before, as the server stamps a write.
  qv::Timestamp nextRevision() { return qv::Timestamp::fromMillis(1'760'000'000'000 + ++revisions); }
  int revisions = 0;

  qv::BlogPost* find(const QString& id) {
    for (auto& p : posts)
      if (p.id.toString() == id) return &p;
    return nullptr;
  }

  void haveBlog(bool isPublic = false) {
    qv::Blog b;
    b.id = uuid(kBlogId);
    b.authorId = me.id;
    b.title = QStringLiteral("Lantern Notes");
    b.slug = QStringLiteral("lantern-notes");
    b.isPublic = isPublic;
    blog = b;
  }
  qv::BlogPost& havePost(const QString& title, const QString& body = {}) {
    qv::BlogPost post;
    post.id = qv::Uuid::parse(QStringLiteral("66666666-6666-4666-8666-6666666666%1").arg(nextPost++, 2, 10, QLatin1Char('0')));
    post.blogId = uuid(kBlogId);
    post.title = title;
    post.body = body;
    posts.push_back(post);
    return posts.back();
  }

  // Lets the providers' retries of a failing load run out on the fake clock (ten more tries, the
  // longest wait 6.4 s) until `done` holds.
  bool afterRetries(const std::function<bool()>& done) {
    for (int step = 0; step < 40; ++step) {
      if (pumpUntil(done, std::chrono::milliseconds(50))) return true;
      clock.advance(std::chrono::milliseconds(1600));
    }
    return done();
  }
  // Every call of endpoint.method fails with the server's message.
  void failAlways(const char* endpoint, const char* method) {
    server.handle(QString::fromLatin1(endpoint), QString::fromLatin1(method),
                  [](const FakeServer::Call&) { return FakeServer::Reply::statusOnly(500, "{\"message\":\"down\"}"); });
  }

  int calls(const char* endpoint, const char* method) const {
    return int(server.callsOf(QString::fromLatin1(endpoint), QString::fromLatin1(method)).size());
  }
  qv::Json lastArgs(const char* endpoint, const char* method) const {
    const auto list = server.callsOf(QString::fromLatin1(endpoint), QString::fromLatin1(method));
    return list.isEmpty() ? qv::Json() : argsOf(list.last());
  }
};

}  // namespace qvtest
