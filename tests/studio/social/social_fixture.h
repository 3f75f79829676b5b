#pragma once

// The community pages against the local server: a signed-in author, the directory's other authors and
// the author's favourites, and the author's blog with its posts, all made through the server's own calls;
// every social and blog call goes to the server. Faults only: the double scripts a failure or a late
// answer with expect() before the call.

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/blog_post.h"
#include "client/protocol/definitions/blog_post_status.h"
#include "client/protocol/definitions/published_work.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "server/local/store.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/blog_provider.h"
#include "studio/providers/server_client_provider.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <QList>

#include <gtest/gtest.h>

#include <functional>
#include <QUrl>

#include <optional>
#include <vector>

namespace qvtest {

inline constexpr const char* kMe = "11111111-1111-4111-8111-111111111111";
inline constexpr const char* kAda = "22222222-2222-4222-8222-222222222222";
inline constexpr const char* kBram = "33333333-3333-4333-8333-333333333333";

inline qv::Uuid uuid(const char* text) { return qv::Uuid::parse(QString::fromLatin1(text)); }

inline qv::AuthorProfile author(const char* id, std::optional<QString> penName) {
  qv::AuthorProfile p;
  p.id = uuid(id);
  p.authUserId = uuid("00000000-0000-4000-8000-000000000009");
  p.penName = std::move(penName);
  p.isPublic = true;
  return p;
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

  LocalBacking& backing = LocalBacking::of(server);
  qv::Uuid blogId;  // the author's blog, once haveBlog() made it

  // The other authors and the author's favourites seedAuthors() gives the server.
  std::vector<qv::AuthorProfile> publicAuthors;
  std::vector<qv::AuthorProfile> favorites;

  SocialFixture() {
    backing.actAs(QString::fromLatin1(kMe));
    for (const char* method : {"getPublicAuthors", "getPublicAuthorById", "getMyFavorites", "favoriteAuthor", "unfavoriteAuthor"})
      backing.route(QStringLiteral("social"), QString::fromLatin1(method), {});
    for (const char* method : {"getMyBlog", "getMyPosts", "createBlog", "updateBlog", "createPost", "updatePost",
                               "publishPost", "unpublishPost", "deletePost"})
      backing.route(QStringLiteral("blog"), QString::fromLatin1(method), {});
  }

  // Each of `publicAuthors` and `favorites` as an author with an account of their own, who sets up their
  // profile, works and blog through the server's calls; then the signed-in author stars the favourites.
  void seedAuthors() {
    for (const qv::AuthorProfile& a : publicAuthors) seedAuthor(a);
    for (const qv::AuthorProfile& a : favorites) {
      seedAuthor(a);
      EXPECT_TRUE(backing.call(QStringLiteral("social"), QStringLiteral("favoriteAuthor"),
                               qv::Json{{"authorId", kMe}, {"favoritedAuthorId", a.id.toString().toStdString()}}));
    }
  }
  void seedAuthor(const qv::AuthorProfile& a) {
    const QString id = a.id.toString();
    if (std::find(seeded.begin(), seeded.end(), id) != seeded.end()) return;
    seeded.push_back(id);
    backing.addAuthor(id);
    const auto opt = [](const std::optional<QString>& text) { return text ? qv::Json(text->toStdString()) : qv::Json(); };
    as(id, "author", "updateProfile",
       qv::Json{{"authorId", id.toStdString()}, {"penName", a.penName.value_or(QStringLiteral("Nameless")).toStdString()},
                {"avatarUrl", opt(a.avatarUrl)}, {"bio", opt(a.bio)}, {"websiteUrl", opt(a.websiteUrl)},
                {"isPublic", a.isPublic}});
    if (!a.penName) {
      // Injects a malformed record the server never holds (it always asks for a pen name): a profile without one.
      auto row = backing.store().record(QStringLiteral("AuthorProfile"), id);
      qv::Json body = row->json();
      body.erase("penName");
      row->body = QString::fromUtf8(qv::dumpJson(body));
      backing.store().put(*row);
    }
    for (qv::PublishedWork work : a.publishedWorks.value_or(std::vector<qv::PublishedWork>{})) {
      work.authorId = a.id;
      as(id, "social", "addPublishedWork", qv::Json{{"authorId", id.toStdString()}, {"work", qv::toJson(work)}});
    }
    if (!a.blog) return;
    const qv::Blog made = qv::fromJson<qv::Blog>(
        as(id, "blog", "createBlog",
           qv::Json{{"authorId", id.toStdString()}, {"title", a.blog->title.toStdString()}, {"description", nullptr}, {"slug", nullptr}}));
    as(id, "blog", "updateBlog",
       qv::Json{{"authorId", id.toStdString()}, {"blogId", made.id.toString().toStdString()}, {"title", a.blog->title.toStdString()},
                {"description", nullptr}, {"slug", made.slug.toStdString()}, {"isPublic", a.blog->isPublic}});
    if (made.slug != a.blog->slug) {
      // A web address part the server would not make today, as an older one stored it.
      auto row = backing.store().record(QStringLiteral("Blog"), made.id.toString());
      qv::Json body = row->json();
      body["slug"] = a.blog->slug.toStdString();
      row->body = QString::fromUtf8(qv::dumpJson(body));
      backing.store().put(*row);
    }
  }
  std::vector<QString> seeded;  // the authors seedAuthor() made
  // One call as another author; it must succeed.
  qv::Json as(const QString& authorId, const char* endpoint, const char* method, qv::Json args) {
    auto answer = backing.callAs(authorId, QString::fromLatin1(endpoint), QString::fromLatin1(method), std::move(args));
    EXPECT_TRUE(answer) << endpoint << "." << method;
    return answer.value_or(qv::Json());
  }
  // The ids of the author's favourites as the server holds them.
  std::vector<QString> storedFavorites() {
    std::vector<QString> out;
    const auto listed = backing.call(QStringLiteral("social"), QStringLiteral("getMyFavorites"), qv::Json{{"authorId", kMe}});
    for (const qv::Json& a : listed.value_or(qv::Json::array())) out.push_back(qv::jsonToQString(a.at("id").get<std::string>()));
    return out;
  }

  // One blog call made as the author, straight to the server; it must succeed.
  qv::Json blogCall(const char* method, qv::Json args) {
    auto answer = backing.call(QStringLiteral("blog"), QString::fromLatin1(method), std::move(args));
    EXPECT_TRUE(answer) << method;
    return answer.value_or(qv::Json());
  }

  // The author's blog "Lantern Notes", made (and made public) through the server's calls.
  void haveBlog(bool isPublic = false) {
    const qv::Blog made = qv::fromJson<qv::Blog>(blogCall(
        "createBlog", qv::Json{{"authorId", kMe}, {"title", "Lantern Notes"}, {"description", nullptr}, {"slug", nullptr}}));
    blogId = made.id;
    if (!isPublic) return;
    blogCall("updateBlog", qv::Json{{"authorId", kMe}, {"blogId", blogId.toString().toStdString()}, {"title", "Lantern Notes"},
                                    {"description", nullptr}, {"slug", made.slug.toStdString()}, {"isPublic", true}});
  }
  // A draft post of the blog, written through the server's calls.
  qv::BlogPost havePost(const QString& title, const QString& body = {}, const std::vector<std::string>& tags = {}) {
    return qv::fromJson<qv::BlogPost>(blogCall("createPost", qv::Json{{"blogId", blogId.toString().toStdString()},
                                                                      {"title", title.toStdString()},
                                                                      {"body", body.toStdString()},
                                                                      {"tags", tags},
                                                                      {"excerpt", nullptr}}));
  }
  // The post saved again through the server's calls, as another window of the author would; the server
  // stamps it with a newer version.
  qv::BlogPost changePost(const qv::BlogPost& post, const QString& title, const QString& body) {
    qv::Json tags = qv::Json::array();
    for (const QString& tag : post.tags) tags.push_back(tag.toStdString());
    return qv::fromJson<qv::BlogPost>(blogCall("updatePost", qv::Json{{"postId", post.id.toString().toStdString()},
                                                                      {"title", title.toStdString()},
                                                                      {"body", body.toStdString()},
                                                                      {"tags", tags},
                                                                      {"excerpt", nullptr}}));
  }
  // The post stored as it stands, as an older server may have kept it.
  void storeAsIs(const qv::BlogPost& post) {
    auto row = backing.store().record(QStringLiteral("BlogPost"), post.id.toString());
    ASSERT_TRUE(row);
    row->body = QString::fromUtf8(qv::dumpJson(qv::toJson(post)));
    backing.store().put(*row);
  }

  // What the server holds: the author's blog, and its posts (newest first).
  std::optional<qv::Blog> storedBlog() {
    const qv::Json blog = blogCall("getMyBlog", qv::Json{{"authorId", kMe}});
    if (blog.is_null()) return std::nullopt;
    return qv::fromJson<qv::Blog>(blog);
  }
  std::vector<qv::BlogPost> storedPosts() {
    std::vector<qv::BlogPost> out;
    const std::optional<qv::Blog> blog = storedBlog();
    if (!blog) return out;
    for (const qv::Json& p : blogCall("getMyPosts", qv::Json{{"blogId", blog->id.toString().toStdString()}}))
      out.push_back(qv::fromJson<qv::BlogPost>(p));
    return out;
  }
  std::optional<qv::BlogPost> storedPost(const qv::Uuid& id) {
    for (const qv::BlogPost& p : storedPosts())
      if (p.id == id) return p;
    return std::nullopt;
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
