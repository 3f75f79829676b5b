/*
 * Loads the author's blog and posts, builds blog page addresses and performs the blog writes. The
 * blog lookup waits for the author profile and uses its id, while posts are kept per blog id.
 * Creating or updating a blog invalidates the blog; a post write invalidates only the posts entry
 * of the blog id it was given, so passing another blog's id would leave the old list showing. The
 * address helpers take the site that blogSiteProvider lets through.
 */
#include "studio/providers/blog_provider.h"

#include "studio/providers/collaboration_session.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/blog_post.h"
#include "client/protocol/endpoints/social_endpoints.h"
#include "studio/providers/action_support.h"
#include "studio/providers/app_session.h"
#include "studio/providers/author_profile_provider.h"

#include <QHostAddress>

#include <qcoro/qcorotask.h>

namespace qv {

namespace {

// The profile is awaited first, so a profile that fails to load fails the blog as well, and no
// blog call is made.
QCoro::Task<std::optional<Blog>> loadMyBlog(state::SharedRef ref) {
  const AuthorProfile profile = co_await ref->future(authorProfileProvider);
  co_return co_await EndpointBlog(actions::clientOf(*ref)).getMyBlog(profile.id);
}

// Accepts "localhost" in any letter case and literal IPv4 or IPv6 loopback addresses. QHostAddress
// parses literals without a name lookup, so any other host name gives a null address and false.
bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

const state::FutureProvider<std::optional<Blog>> myBlogProvider(
    [](state::Ref& ref) {
      // The result is not needed; watching it makes this provider run again when the author
      // changes.
      watchSessionAuthorId(ref);
      return loadMyBlog(ref);
    },
    {.name = QStringLiteral("myBlogProvider"), .accountData = true, .retry = true});

const state::Family<state::FutureProvider<std::vector<BlogPost>>, Uuid> myBlogPostsProvider(
    [](state::Ref& ref, Uuid blogId) { return EndpointBlog(actions::clientOf(ref)).getMyPosts(blogId); },
    {.name = QStringLiteral("myBlogPostsProvider"), .accountData = true, .retry = true});

const state::Provider<std::optional<QUrl>> blogSiteProvider(
    [](state::Ref& ref) -> std::optional<QUrl> {
      const auto& session = ref.watch(appSessionProvider);
      if (!session || !session->config.webUrl) return std::nullopt;
      // Strict parsing makes a malformed address invalid, where the default tolerant mode would
      // try to repair it.
      const QUrl site(*session->config.webUrl, QUrl::StrictMode);
      if (!site.isValid() || site.host().isEmpty()) return std::nullopt;
      const QString scheme = site.scheme().toLower();
      if (scheme == u"https" || (scheme == u"http" && isLoopbackHost(site.host()))) return site;
      return std::nullopt;
    },
    {.name = QStringLiteral("blogSiteProvider")});

// Works on the encoded path throughout. A site path "/web/" loses its trailing slash and with the
// slug "a b/c?" becomes "/web/blog/a%20b%2Fc%3F".
QUrl blogPageUrl(const QUrl& site, const QString& slug) {
  QUrl page = site;
  QString path = site.path(QUrl::FullyEncoded);
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  path += QStringLiteral("/blog/") + QString::fromLatin1(QUrl::toPercentEncoding(slug));
  // The default mode would take the text as decoded and turn each "%" into "%25"; strict mode
  // keeps the escapes made above.
  page.setPath(path, QUrl::StrictMode);
  // A query or fragment in the configured address belongs to that address, so neither is carried
  // over to the page.
  page.setQuery(QString());
  page.setFragment(QString());
  return page;
}

// For display only: the slug stays unencoded and the site's own path is left out. port() is -1
// when the address names none, so a port appears only when it was configured, as in
// "host:8080/blog/my-journey".
QString blogAddressText(const std::optional<QUrl>& site, const QString& slug) {
  QString text = site ? site->host() : QString();
  if (site && site->port() != -1) text += QLatin1Char(':') + QString::number(site->port());
  return text + QStringLiteral("/blog/") + slug;
}

void BlogActions::_blogChanged(state::Ref& ref) { ref.invalidate(myBlogProvider); }

QCoro::Task<Blog> BlogActions::createBlog(state::SharedRef ref, Uuid authorId, QString title,
                                          std::optional<QString> description) {
  // The temporary endpoint object lives until the whole co_await expression ends, so it is still
  // there when the answer arrives.
  Blog blog = co_await EndpointBlog(actions::clientOf(*ref)).createBlog(authorId, std::move(title), std::move(description));
  _blogChanged(*ref);
  co_return blog;
}

QCoro::Task<Blog> BlogActions::updateBlog(state::SharedRef ref, Uuid authorId, Uuid blogId, QString title,
                                          std::optional<QString> description, QString slug, bool isPublic) {
  Blog blog = co_await EndpointBlog(actions::clientOf(*ref))
                  .updateBlog(authorId, blogId, std::move(title), std::move(description), std::move(slug), isPublic);
  _blogChanged(*ref);
  co_return blog;
}

QCoro::Task<BlogPost> BlogActions::createPost(state::SharedRef ref, Uuid blogId, std::vector<QString> tags) {
  BlogPost post = co_await EndpointBlog(actions::clientOf(*ref)).createPost(blogId, tags);
  // The refetch is not awaited, so the caller can hold the new post before the posts list shows
  // it.
  ref->invalidate(myBlogPostsProvider(blogId));
  co_return post;
}

QCoro::Task<BlogPost> BlogActions::updatePost(state::SharedRef ref, Uuid blogId, Uuid postId, QString title,
                                              QString body, std::vector<QString> tags, std::optional<QString> excerpt) {
  BlogPost post = co_await EndpointBlog(actions::clientOf(*ref))
                      .updatePost(postId, std::move(title), std::move(body), tags, std::move(excerpt));
  ref->invalidate(myBlogPostsProvider(blogId));
  co_return post;
}

QCoro::Task<BlogPost> BlogActions::publishPost(state::SharedRef ref, Uuid blogId, Uuid postId) {
  // Drafts and published posts share one list, so publishing or unpublishing needs just that list
  // refreshed.
  BlogPost post = co_await EndpointBlog(actions::clientOf(*ref)).publishPost(postId);
  ref->invalidate(myBlogPostsProvider(blogId));
  co_return post;
}

QCoro::Task<BlogPost> BlogActions::unpublishPost(state::SharedRef ref, Uuid blogId, Uuid postId) {
  BlogPost post = co_await EndpointBlog(actions::clientOf(*ref)).unpublishPost(postId);
  ref->invalidate(myBlogPostsProvider(blogId));
  co_return post;
}

QCoro::Task<void> BlogActions::deletePost(state::SharedRef ref, Uuid blogId, Uuid postId) {
  co_await EndpointBlog(actions::clientOf(*ref)).deletePost(postId);
  ref->invalidate(myBlogPostsProvider(blogId));
}

}  // namespace qv
