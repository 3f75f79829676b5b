// The public blog pages: what anyone reaching the server sees at "/blog/<slug>", and what they never see.

#include "tests/server/server_fixture.h"

#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/blog_post.h"
#include "client/protocol/endpoints/social_endpoints.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace qvtest {
namespace {

using namespace qv;

class PublicBlogPages : public LocalServerTest {
 protected:
  // What a test looks at in an answer: the status, the page's text and its Content-Security-Policy
  // header.
  struct Page {
    int status = 0;
    QString body;
    QByteArray policy;
  };
  // Fetches a page as a stranger would, with a network manager of its own and no session token.
  // The path is joined straight onto the API address, so callers give it without a leading slash.
  Page get(const QString& path) {
    QNetworkAccessManager network;
    // The manager is the reply's parent. Being declared later, the reply is deleted first, so it
    // is not deleted twice.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(server.apiUrl().toString() + path))));
    EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString::fromUtf8(reply->readAll()),
            reply->rawHeader("Content-Security-Policy")};
  }
  // The text goes into the JSON unescaped, so it must not hold quotes or backslashes. The \n stays
  // an escape in the raw string and becomes a line break when the JSON is read.
  static QString delta(const QString& text) {
    return QStringLiteral(R"([{"insert":"%1\n"}])").arg(text);
  }
  // A post is created empty, then filled, then published if asked. The result is the server's
  // answer to the last of these calls.
  BlogPost post(StudioSession& s, const Blog& blog, const QString& title, const QString& body, bool publish) {
    const BlogPost made = await(s.client->blog.createPost(blog.id, {}));
    BlogPost out = await(s.client->blog.updatePost(made.id, title, body, {}, std::nullopt));
    if (publish) out = await(s.client->blog.publishPost(made.id));
    return out;
  }
};

TEST_F(PublicBlogPages, APublicBlogShowsItsPublishedPostsNewestFirstAndNothingElse) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Uuid me = ada->profile.id;
  Blog blog = await(ada->client->blog.createBlog(me, QStringLiteral("Notes from <the> Marsh"), QStringLiteral("Tides & ink")));
  blog = await(ada->client->blog.updateBlog(me, blog.id, blog.title, blog.description, QStringLiteral("marsh-notes"), true));
  post(*ada, blog, QStringLiteral("First Lantern"), delta(QStringLiteral("The ferry <script>alert(1)</script> left.")), true);
  post(*ada, blog, QStringLiteral("Unfinished Draft"), delta(QStringLiteral("Not yet.")), false);
  // This body is plain text instead of a delta, and each of its lines is expected as a paragraph
  // of its own.
  post(*ada, blog, QStringLiteral("Second Lantern"), QStringLiteral("An older post\nin plain text"), true);

  const Page page = get(QStringLiteral("blog/marsh-notes"));
  ASSERT_EQ(page.status, 200) << page.body.toStdString();
  EXPECT_TRUE(page.policy.contains("default-src 'none'"));
  EXPECT_TRUE(page.body.contains(QStringLiteral("<h1>Notes from &lt;the&gt; Marsh</h1>")));
  EXPECT_TRUE(page.body.contains(QStringLiteral("Tides &amp; ink")));
  EXPECT_TRUE(page.body.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));
  // The page must hold no script element at all, so this also fails if a template adds one.
  EXPECT_FALSE(page.body.contains(QStringLiteral("<script>")));
  EXPECT_TRUE(page.body.contains(QStringLiteral("<p>An older post</p><p>in plain text</p>")));
  EXPECT_FALSE(page.body.contains(QStringLiteral("Unfinished Draft")));
  const qsizetype second = page.body.indexOf(QStringLiteral("Second Lantern"));
  const qsizetype first = page.body.indexOf(QStringLiteral("First Lantern"));
  // indexOf gives -1 for a missing title, so first > second >= 0 proves that both are there as
  // well as their order.
  EXPECT_TRUE(second >= 0 && first > second) << "newest first";
  EXPECT_EQ(get(QStringLiteral("blog/marsh-notes/")).status, 200);
}

TEST_F(PublicBlogPages, PrivateUnknownAndMalformedAddressesAreAllNotFound) {
  auto wren = signUp(QStringLiteral("wren@example.test"));
  Blog blog = await(wren->client->blog.createBlog(wren->profile.id, QStringLiteral("Quiet Shelf"), std::nullopt));
  blog = await(wren->client->blog.updateBlog(wren->profile.id, blog.id, blog.title, std::nullopt, QStringLiteral("quiet-shelf"), false));
  // The post is published and only the blog is private, so it is the blog's setting that must hide
  // it.
  post(*wren, blog, QStringLiteral("Hidden Page"), delta(QStringLiteral("Only mine.")), true);

  for (const char* path : {"blog/quiet-shelf", "blog/no-such-blog", "blog/", "blog/..%2Fserver.sqlite", "blog/Quiet-Shelf",
                           "blog/quiet-shelf/hidden-page"}) {
    const Page page = get(QString::fromLatin1(path));
    // A private blog gives the same status as one that does not exist, so the answer does not tell
    // a stranger which it is.
    EXPECT_EQ(page.status, 404) << path;
    EXPECT_FALSE(page.body.contains(QStringLiteral("Hidden Page"))) << path;
  }
}

}  // namespace
}  // namespace qvtest
