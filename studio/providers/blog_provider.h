#pragma once

// The signed-in author's blog and its posts, and every blog write. Writes are direct server calls:
// never queued, cached or announced; each invalidates what shows its effect only after it succeeded,
// and a failure reaches the caller unchanged.

#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/blog_post.h"
#include "platform/core/uuid.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace qv {

// The author's blog; none means the author has no blog yet. Follows the author profile.
extern const state::FutureProvider<std::optional<Blog>> myBlogProvider;
// The first page of a blog's posts, drafts and published together, in the server's order.
extern const state::Family<state::FutureProvider<std::vector<BlogPost>>, Uuid> myBlogPostsProvider;

// The public web site that shows published blogs: the configured web address when it is https, or
// http on this computer; none otherwise (the blog links are then hidden).
extern const state::Provider<std::optional<QUrl>> blogSiteProvider;

// The page of the blog with `slug` on `site`: the slug is one path segment, percent-encoded, so
// nothing in it can change the address ("a b/c?" stays in the segment).
QUrl blogPageUrl(const QUrl& site, const QString& slug);
// "/blog/<slug>" after the site's host, as the author reads it ("quorvanta.example/blog/my-journey").
QString blogAddressText(const std::optional<QUrl>& site, const QString& slug);

class BlogActions {
 public:
  BlogActions() = delete;

  // The slug is never sent on creation: the server makes it.
  static QCoro::Task<Blog> createBlog(state::SharedRef ref, Uuid authorId, QString title,
                                      std::optional<QString> description);
  static QCoro::Task<Blog> updateBlog(state::SharedRef ref, Uuid authorId, Uuid blogId, QString title,
                                      std::optional<QString> description, QString slug, bool isPublic);
  // A draft "Untitled Post" with an empty body and no excerpt.
  static QCoro::Task<BlogPost> createPost(state::SharedRef ref, Uuid blogId, std::vector<QString> tags = {});
  // The blog id only names the posts list to reload; the server call takes the post id.
  static QCoro::Task<BlogPost> updatePost(state::SharedRef ref, Uuid blogId, Uuid postId, QString title, QString body,
                                          std::vector<QString> tags, std::optional<QString> excerpt);
  static QCoro::Task<BlogPost> publishPost(state::SharedRef ref, Uuid blogId, Uuid postId);
  static QCoro::Task<BlogPost> unpublishPost(state::SharedRef ref, Uuid blogId, Uuid postId);
  static QCoro::Task<void> deletePost(state::SharedRef ref, Uuid blogId, Uuid postId);

 private:
  static void _blogChanged(state::Ref& ref);
};

}  // namespace qv
