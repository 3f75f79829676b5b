// Authors' blogs and the discussion board. The board is moderated: every new post and comment waits until
// one of the authors marked as moderators (the server's first author, and those it is started with as
// moderators) approves it, and only approved ones are shown to the other authors.

#include "server/local/routes.h"

#include "server/local/access.h"
#include "server/local/record_io.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/blog_post.h"
#include "client/protocol/definitions/blog_post_status.h"
#include "client/protocol/definitions/discussion_comment.h"
#include "client/protocol/definitions/discussion_post.h"
#include "client/protocol/definitions/discussion_status.h"
#include "client/protocol/definitions/discussion_vote.h"

namespace qv::server {

namespace {

// Kinds under which the store is searched. Blog posts are kPost and board posts are kTopic;
// recount() spells two of these names out again, so change them together.
const QString kBlog = QStringLiteral("Blog");
const QString kPost = QStringLiteral("BlogPost");
const QString kTopic = QStringLiteral("DiscussionPost");
const QString kComment = QStringLiteral("DiscussionComment");
const QString kVote = QStringLiteral("DiscussionVote");

// Read from the store on each call, so a changed moderator flag counts from the next request on.
AuthorProfile profileOf(const Store& store, const QString& id) {
  const auto row = store.record(QStringLiteral("AuthorProfile"), id);
  if (!row) throw CallError::notFound();
  return decode<AuthorProfile>(*row);
}

// The caller names an author id in the arguments, and it has to be the signed-in one. Another
// author's id gets the same answer as a record that does not exist.
void requireSelf(const CallContext& ctx, const char* key) {
  if (ctx.uuid(key) != ctx.me().profileId) throw CallError::notFound();
}

// The order decides the answer: a foreign id is "not found", while the caller's own id without the
// moderator flag is "forbidden".
void requireModerator(const CallContext& ctx, const char* key) {
  requireSelf(ctx, key);
  if (!profileOf(ctx.store, ctx.me().profileId).isModerator) throw CallError::forbidden();
}

// A post or comment as replies show it: with its writer's pen name and picture.
template <class R>
R withAuthor(const Store& store, R record) {
  // The record is a copy, so the added author goes into the reply and not into the store. When no
  // profile can be shown, the field stays as decoded.
  if (auto author = Access::shownProfile(store, record.authorId.toString())) record.author = std::move(*author);
  return record;
}

// R has to be the type that the rows were stored as; their order is kept.
template <class R>
Json withAuthors(const Store& store, const std::vector<StoredRecord>& rows) {
  Json out = Json::array();
  for (const StoredRecord& row : rows) out.push_back(toJson(withAuthor(store, decode<R>(row))));
  return out;
}

// The approved comments of a post, which are the ones its count tells the board of.
void recount(Store& store, const QString& postId) {
  // Counting afresh instead of adding or subtracting one keeps the number right when a comment is
  // approved twice or rejected after approval. With three comments of which two are approved the
  // count is 2, and rejecting one of those makes it 1. A post that is gone is passed over.
  const auto topic = store.record(QStringLiteral("DiscussionPost"), postId);
  if (!topic) return;
  qint64 approved = 0;
  for (const StoredRecord& row : store.children(QStringLiteral("DiscussionComment"), postId)) {
    if (decode<DiscussionComment>(row).status == DiscussionStatus::approved) ++approved;
  }
  DiscussionPost post = decode<DiscussionPost>(*topic);
  if (post.commentCount == approved) return;
  post.commentCount = approved;
  rewrite(store, *topic, post);
}

// A web address part made of the title: lower-case letters and digits joined by hyphens, unique.
QString slugOf(const Store& store, const QString& title, const QString& kind, const QString& exceptId) {
  // Decomposition splits an accented letter into its base letter and a mark, and the mark counts
  // as a separator like any other character. "Hello, World!" becomes "hello-world" and "Café au
  // lait" becomes "cafe-au-lait".
  QString base;
  for (const QChar c : title.normalized(QString::NormalizationForm_KD).toLower()) {
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) base += c;
    else if (!base.isEmpty() && !base.endsWith(u'-')) base += u'-';
  }
  while (base.endsWith(u'-')) base.chop(1);
  // A title with no Latin letters or digits, such as "!!!", would leave nothing; blog posts get
  // this fallback too.
  if (base.isEmpty()) base = QStringLiteral("blog");
  QString slug = base;
  for (int n = 2;; ++n) {
    // Unique within one kind only. If "news" and "news-2" belong to others, the result is
    // "news-3". A record given as exceptId does not block its own slug, so saving it unchanged
    // keeps the address; a new record passes an empty id.
    const auto taken = store.withField(kind, QStringLiteral("slug"), slug);
    if (taken.empty() || (taken.size() == 1 && taken.front().id == exceptId)) return slug;
    slug = base + u'-' + QString::number(n);
  }
}

// Each tag is trimmed, which matters because getPosts compares tags exactly. Order and duplicates
// are kept, and one entry that is not text refuses the whole call.
std::vector<QString> tagsOf(const CallContext& ctx) {
  std::vector<QString> out;
  const Json& tags = ctx.value("tags");
  if (!tags.is_array()) throw CallError::badRequest(QStringLiteral("tags must be a list"));
  for (const Json& tag : tags) {
    if (!tag.is_string()) throw CallError::badRequest(QStringLiteral("tags must be a list of texts"));
    out.push_back(jsonToQString(tag.get<std::string>()).trimmed());
  }
  return out;
}

// Someone else's post answers like a missing one. The whole row is returned because rewrite()
// needs it beside the changed post.
StoredRecord ownPost(const CallContext& ctx) {
  const auto row = ctx.store.record(kPost, ctx.uuid("postId"));
  if (!row || row->owner != ctx.me().profileId) throw CallError::notFound();
  return *row;
}

// Sets the caller's vote on a post or comment (0 takes it back) and counts the votes again.
template <class R>
void vote(CallContext& ctx, const QString& kind, const char* idKey, const char* targetType) {
  requireSelf(ctx, "authorId");
  const qint64 value = ctx.integer("value");
  if (value < -1 || value > 1) throw CallError::badRequest(QStringLiteral("A vote is -1, 0 or 1"));
  const auto row = ctx.store.record(kind, ctx.uuid(idKey));
  if (!row) throw CallError::notFound();
  // The earlier vote goes first, so an author has at most one vote on a target, and a value of 0
  // simply stops after this removal.
  for (const StoredRecord& old : ctx.store.children(kVote, row->id)) {
    if (old.owner == ctx.me().profileId) ctx.store.remove(kVote, old.id);
  }
  if (value != 0) {
    DiscussionVote v;
    v.authorId = Uuid::parse(ctx.me().profileId);
    v.targetId = Uuid::parse(row->id);
    v.targetType = QString::fromLatin1(targetType);
    v.value = value;
    v.createdAt = serverNow();
    // The target is stored as parent and the voter as owner: the recount below finds votes by the
    // first, getMyVotes by the second.
    ctx.store.put(storedOf(v, row->id, QString(), ctx.me().profileId, v.createdAt->millis()));
  }
  R target = decode<R>(*row);
  // The totals are rebuilt from the stored votes after the change. With two up and one down, a
  // caller turning an up vote into -1 leaves one up and two down. A 0 is not stored, so whatever
  // is not above zero is a down vote.
  target.upvotes = target.downvotes = 0;
  for (const StoredRecord& each : ctx.store.children(kVote, row->id)) {
    (decode<DiscussionVote>(each).value > 0 ? target.upvotes : target.downvotes) += 1;
  }
  rewrite(ctx.store, *row, target);
}

// Does not check who is calling; each route has to establish that the caller is a moderator first.
template <class R>
void moderate(CallContext& ctx, const QString& kind, const char* idKey, bool approve) {
  const auto row = ctx.store.record(kind, ctx.uuid(idKey));
  if (!row) throw CallError::notFound();
  R target = decode<R>(*row);
  target.status = approve ? DiscussionStatus::approved : DiscussionStatus::rejected;
  // Compiled only for a type that has these fields, so posts and comments can share the function.
  // A rejection leaves them as they were.
  if constexpr (requires { target.approvedAt; }) {
    if (approve) {
      target.approvedAt = serverNow();
      target.approvedById = Uuid::parse(ctx.me().profileId);
    }
  }
  target.updatedAt = serverNow();
  rewrite(ctx.store, *row, target);
  // Must follow the rewrite, since recount() reads the statuses from the store. It runs for
  // rejections too, so that a comment approved earlier drops out of the count.
  if constexpr (requires { target.postId; }) recount(ctx.store, target.postId.toString());
}

// Applies to everyone, so a writer's own waiting comment is left out of this list as well.
Json approvedOnly(const Store& store, const std::vector<StoredRecord>& rows) {
  Json out = Json::array();
  for (const StoredRecord& row : rows) {
    const DiscussionComment comment = decode<DiscussionComment>(row);
    if (comment.status == DiscussionStatus::approved) out.push_back(toJson(withAuthor(store, comment)));
  }
  return out;
}

}  // namespace

// Calls that only look things up are registered with reads(), those that change the store with
// on(). The handlers take the caller, the arguments and the store from the context they are given.
void installSocialRoutes(Router& r) {
  const QString B = QStringLiteral("blog");
  r.reads(B, QStringLiteral("getMyBlog"), [](CallContext& ctx) {
    requireSelf(ctx, "authorId");
    const auto blogs = ctx.store.ofOwner(kBlog, ctx.me().profileId);
    // An author without a blog gets a JSON null, not an error.
    return blogs.empty() ? Json() : blogs.front().json();
  });
  // There is no filter on status, so the owner sees drafts along with published posts.
  r.reads(B, QStringLiteral("getMyPosts"), [](CallContext& ctx) {
    const auto blog = ctx.store.record(kBlog, ctx.uuid("blogId"));
    if (!blog || blog->owner != ctx.me().profileId) throw CallError::notFound();
    auto rows = ctx.store.children(kPost, blog->id);
    std::reverse(rows.begin(), rows.end());
    return rowsJson(rows);
  });
  r.on(B, QStringLiteral("createBlog"), [](CallContext& ctx) {
    requireSelf(ctx, "authorId");
    // This check keeps one blog per author, which getMyBlog relies on when it takes the first row.
    if (!ctx.store.ofOwner(kBlog, ctx.me().profileId).empty()) throw CallError::badRequest(QStringLiteral("You have a blog already"));
    Blog blog;
    blog.authorId = Uuid::parse(ctx.me().profileId);
    blog.title = ctx.text("title").trimmed();
    blog.description = ctx.optText("description");
    // A slug sent by the caller is preferred to the title, but goes through the same cleaning and
    // numbering.
    blog.slug = slugOf(ctx.store, ctx.optText("slug").value_or(blog.title), kBlog, QString());
    blog.createdAt = serverNow();
    ctx.store.put(storedOf(blog, ctx.me().profileId, QString(), ctx.me().profileId, 0));
    return toJson(blog);
  });
  r.on(B, QStringLiteral("updateBlog"), [](CallContext& ctx) {
    requireSelf(ctx, "authorId");
    const auto row = ctx.store.record(kBlog, ctx.uuid("blogId"));
    if (!row || row->owner != ctx.me().profileId) throw CallError::notFound();
    Blog blog = decode<Blog>(*row);
    blog.title = ctx.text("title").trimmed();
    blog.description = ctx.optText("description");
    // Passing the row's own id lets the blog keep its present slug without being given a number.
    blog.slug = slugOf(ctx.store, ctx.text("slug"), kBlog, row->id);
    blog.isPublic = ctx.boolean("isPublic");
    blog.updatedAt = serverNow();
    rewrite(ctx.store, *row, blog);
    return toJson(blog);
  });
  // A post gets no slug here; publishPost makes one the first time it is needed.
  r.on(B, QStringLiteral("createPost"), [](CallContext& ctx) {
    const auto blog = ctx.store.record(kBlog, ctx.uuid("blogId"));
    if (!blog || blog->owner != ctx.me().profileId) throw CallError::notFound();
    BlogPost post;
    post.blogId = Uuid::parse(blog->id);
    post.title = ctx.text("title");
    post.body = ctx.text("body");
    post.tags = tagsOf(ctx);
    post.excerpt = ctx.optText("excerpt");
    post.createdAt = serverNow();
    ctx.store.put(storedOf(post, blog->id, QString(), ctx.me().profileId, post.createdAt->millis()));
    return toJson(post);
  });
  // The slug is left alone, so a new title does not move a post that already has an address.
  r.on(B, QStringLiteral("updatePost"), [](CallContext& ctx) {
    const StoredRecord row = ownPost(ctx);
    BlogPost post = decode<BlogPost>(row);
    post.title = ctx.text("title");
    post.body = ctx.text("body");
    post.tags = tagsOf(ctx);
    post.excerpt = ctx.optText("excerpt");
    post.updatedAt = serverNow();
    rewrite(ctx.store, row, post);
    return toJson(post);
  });
  // Registers two routes from one body. The flag is captured by copy because the handlers run long
  // after the loop variable is gone.
  for (const bool publish : {true, false}) {
    r.on(B, publish ? QStringLiteral("publishPost") : QStringLiteral("unpublishPost"), [publish](CallContext& ctx) {
      const StoredRecord row = ownPost(ctx);
      BlogPost post = decode<BlogPost>(row);
      post.status = publish ? BlogPostStatus::published : BlogPostStatus::draft;
      if (publish) {
        // The date is renewed at each publishing, whereas the slug is made once. Unpublishing
        // touches neither, so a post published again returns to the same address.
        post.publishedAt = serverNow();
        if (!post.slug) post.slug = slugOf(ctx.store, post.title, kPost, row.id);
      }
      post.updatedAt = serverNow();
      rewrite(ctx.store, row, post);
      return toJson(post);
    });
  }
  r.on(B, QStringLiteral("deletePost"), [](CallContext& ctx) {
    // ownPost() is evaluated before remove(), so a post of another author throws before anything
    // is deleted.
    ctx.store.remove(kPost, ownPost(ctx).id);
    return Json();
  });

  const QString D = QStringLiteral("discussion");
  r.reads(D, QStringLiteral("getPosts"), [](CallContext& ctx) {
    const QString tag = ctx.optText("tag").value_or(QString());
    const QString search = ctx.optText("search").value_or(QString());
    Json out = Json::array();
    auto rows = ctx.store.ofKind(kTopic);
    std::reverse(rows.begin(), rows.end());  // newest first
    for (const StoredRecord& row : rows) {
      const DiscussionPost post = decode<DiscussionPost>(row);
      if (post.status != DiscussionStatus::approved) continue;
      // Tags match exactly, including case, unlike the search text, which may appear in the title
      // or the body in either case.
      if (!tag.isEmpty() && std::find(post.tags.begin(), post.tags.end(), tag) == post.tags.end()) continue;
      if (!search.isEmpty() && !post.title.contains(search, Qt::CaseInsensitive) &&
          !post.body.contains(search, Qt::CaseInsensitive)) {
        continue;
      }
      out.push_back(toJson(withAuthor(ctx.store, post)));
      // Counts posts that passed the filters, not rows read, so the search goes on through older
      // posts until 50 are found or the rows run out.
      if (out.size() >= 50) break;
    }
    return out;
  });
  // Includes the caller's waiting and rejected posts, which getPosts hides.
  r.reads(D, QStringLiteral("getMyPosts"), [](CallContext& ctx) {
    requireSelf(ctx, "authorId");
    return withAuthors<DiscussionPost>(ctx.store, ctx.store.ofOwner(kTopic, ctx.me().profileId));
  });
  r.reads(D, QStringLiteral("getComments"), [](CallContext& ctx) {
    return approvedOnly(ctx.store, ctx.store.children(kComment, ctx.uuid("postId")));
  });
  r.reads(D, QStringLiteral("getMyVotes"), [](CallContext& ctx) {
    requireSelf(ctx, "authorId");
    return rowsJson(ctx.store.ofOwner(kVote, ctx.me().profileId));
  });
  r.on(D, QStringLiteral("createPost"), [](CallContext& ctx) {
    requireSelf(ctx, "authorId");
    DiscussionPost post;
    post.authorId = Uuid::parse(ctx.me().profileId);
    post.title = ctx.text("title").trimmed();
    post.body = ctx.text("body");
    post.tags = tagsOf(ctx);
    // Tested after trimming, so a title of spaces is refused too, and before put(), so nothing is
    // stored.
    if (post.title.isEmpty()) throw CallError::badRequest(QStringLiteral("A post needs a title"));
    post.status = DiscussionStatus::pending;
    post.createdAt = serverNow();
    ctx.store.put(storedOf(post, QString(), QString(), ctx.me().profileId, post.createdAt->millis()));
    return toJson(withAuthor(ctx.store, post));
  });
  r.on(D, QStringLiteral("createComment"), [](CallContext& ctx) {
    requireSelf(ctx, "authorId");
    const auto topic = ctx.store.record(kTopic, ctx.uuid("postId"));
    // A post that is waiting or rejected answers as if it did not exist.
    if (!topic || decode<DiscussionPost>(*topic).status != DiscussionStatus::approved) throw CallError::notFound();
    DiscussionComment comment;
    comment.postId = Uuid::parse(topic->id);
    comment.authorId = Uuid::parse(ctx.me().profileId);
    comment.body = ctx.text("body");
    if (const auto parent = ctx.optUuid("parentCommentId")) comment.parentCommentId = Uuid::parse(*parent);
    comment.status = DiscussionStatus::pending;
    comment.createdAt = serverNow();
    // Stored with the post as parent, which is how getComments and recount() find it. The post's
    // comment count stays unchanged until a moderator approves the comment.
    ctx.store.put(storedOf(comment, topic->id, QString(), ctx.me().profileId, comment.createdAt->millis()));
    return toJson(withAuthor(ctx.store, comment));
  });
  // The last argument is saved in the vote as its target type, so that getMyVotes can return votes
  // on posts and comments in one list.
  r.on(D, QStringLiteral("votePost"), [](CallContext& ctx) {
    vote<DiscussionPost>(ctx, kTopic, "postId", "post");
    return Json();
  });
  r.on(D, QStringLiteral("voteComment"), [](CallContext& ctx) {
    vote<DiscussionComment>(ctx, kComment, "commentId", "comment");
    return Json();
  });
  // The search compares the stored text of the status, so "pending" has to stay equal to the way
  // DiscussionStatus::pending is written.
  r.reads(D, QStringLiteral("getPendingPosts"), [](CallContext& ctx) {
    requireModerator(ctx, "moderatorId");
    return withAuthors<DiscussionPost>(ctx.store, ctx.store.withField(kTopic, QStringLiteral("status"), QStringLiteral("pending")));
  });
  r.reads(D, QStringLiteral("getPendingComments"), [](CallContext& ctx) {
    requireModerator(ctx, "moderatorId");
    return withAuthors<DiscussionComment>(ctx.store, ctx.store.withField(kComment, QStringLiteral("status"), QStringLiteral("pending")));
  });
  r.on(D, QStringLiteral("approvePost"), [](CallContext& ctx) {
    requireModerator(ctx, "moderatorId");
    moderate<DiscussionPost>(ctx, kTopic, "postId", true);
    return Json();
  });
  r.on(D, QStringLiteral("approveComment"), [](CallContext& ctx) {
    requireModerator(ctx, "moderatorId");
    moderate<DiscussionComment>(ctx, kComment, "commentId", true);
    return Json();
  });
  // Unlike the approve routes, the two reject routes read no moderatorId. The flag comes from the
  // signed-in caller's own profile, so a caller who is not a moderator gets "forbidden".
  r.on(D, QStringLiteral("rejectPost"), [](CallContext& ctx) {
    if (!profileOf(ctx.store, ctx.me().profileId).isModerator) throw CallError::forbidden();
    moderate<DiscussionPost>(ctx, kTopic, "postId", false);
    return Json();
  });
  r.on(D, QStringLiteral("rejectComment"), [](CallContext& ctx) {
    if (!profileOf(ctx.store, ctx.me().profileId).isModerator) throw CallError::forbidden();
    moderate<DiscussionComment>(ctx, kComment, "commentId", false);
    return Json();
  });
}

}  // namespace qv::server
