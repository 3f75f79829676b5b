/*
 * Turns the methods for blogs, discussions and author profiles into remote calls. Each body is a
 * single return: it builds a CallArguments chain, hands it to the client's call together with the
 * endpoint name and a method name, and passes the resulting task straight on. None of them is a
 * coroutine itself, so the chain is built before the method returns, and errors are not handled at
 * this level. The string literals are the wire contract and do not follow a C++ rename. The record
 * headers are included because the result and argument types must be complete here.
 */
#include "client/protocol/endpoints/social_endpoints.h"

#include "client/protocol/client_call.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/blog_post.h"
#include "client/protocol/definitions/discussion_comment.h"
#include "client/protocol/definitions/discussion_post.h"
#include "client/protocol/definitions/discussion_vote.h"
#include "client/protocol/definitions/published_work.h"

namespace qv {

// The template argument has to match the declared result, since the task is returned without
// conversion. With the optional, an author without a blog can be told apart from one who has a
// blog.
QCoro::Task<std::optional<Blog>> EndpointBlog::getMyBlog(Uuid authorId) {
  return caller().call<std::optional<Blog>>(Endpoint::name(), QStringLiteral("getMyBlog"),
                                            CallArguments().add("authorId", authorId));
}

// The cast makes the offset a 64-bit integer, the same type as the vote values further down, and
// not a plain int. Loading later pages would need the offset as a parameter.
QCoro::Task<std::vector<BlogPost>> EndpointBlog::getMyPosts(Uuid blogId) {
  return caller().call<std::vector<BlogPost>>(Endpoint::name(), QStringLiteral("getMyPosts"),
                                              CallArguments().add("blogId", blogId).add("offset", std::int64_t(0)));
}

// An empty description and the fixed slug both go out as null, but for different reasons: the
// first is the caller's choice, the second is the same on every call.
QCoro::Task<Blog> EndpointBlog::createBlog(Uuid authorId, QString title, std::optional<QString> description) {
  return caller().call<Blog>(
      Endpoint::name(), QStringLiteral("createBlog"),
      CallArguments().add("authorId", authorId).add("title", title).add("description", description).addNull("slug"));
}

// Sends all the editable fields each time. To change only the title, a caller must still pass the
// current description, slug and isPublic; leaving the description empty sends null in its place.
// The slug is required here, unlike in createBlog.
QCoro::Task<Blog> EndpointBlog::updateBlog(Uuid authorId, Uuid blogId, QString title,
                                           std::optional<QString> description, QString slug, bool isPublic) {
  return caller().call<Blog>(Endpoint::name(), QStringLiteral("updateBlog"),
                             CallArguments()
                                 .add("authorId", authorId)
                                 .add("blogId", blogId)
                                 .add("title", title)
                                 .add("description", description)
                                 .add("slug", slug)
                                 .add("isPublic", isPublic));
}

// Only the blog and the tags come from the caller. Title and body are filled in here, so the real
// text follows through updatePost, using the id of the returned post.
QCoro::Task<BlogPost> EndpointBlog::createPost(Uuid blogId, const std::vector<QString>& tags) {
  return caller().call<BlogPost>(Endpoint::name(), QStringLiteral("createPost"),
                                 CallArguments()
                                     .add("blogId", blogId)
                                     .add("title", QStringLiteral("Untitled Post"))
                                     .add("body", QString())
                                     .add("tags", tags)
                                     .addNull("excerpt"));
}

// Replaces no single field: title, body, tags and excerpt travel together, so pass the current
// value of whatever should stay. Publication is not among them and goes through publishPost and
// unpublishPost.
QCoro::Task<BlogPost> EndpointBlog::updatePost(Uuid postId, QString title, QString body,
                                               const std::vector<QString>& tags, std::optional<QString> excerpt) {
  return caller().call<BlogPost>(Endpoint::name(), QStringLiteral("updatePost"),
                                 CallArguments()
                                     .add("postId", postId)
                                     .add("title", title)
                                     .add("body", body)
                                     .add("tags", tags)
                                     .add("excerpt", excerpt));
}

// Takes no content, only the id, so edits have to be sent with updatePost before this call if they
// are to be part of what is published.
QCoro::Task<BlogPost> EndpointBlog::publishPost(Uuid postId) {
  return caller().call<BlogPost>(Endpoint::name(), QStringLiteral("publishPost"),
                                 CallArguments().add("postId", postId));
}

QCoro::Task<BlogPost> EndpointBlog::unpublishPost(Uuid postId) {
  return caller().call<BlogPost>(Endpoint::name(), QStringLiteral("unpublishPost"),
                                 CallArguments().add("postId", postId));
}

// Task<> is the same type as the Task<void> in the class declaration, because QCoro's task
// defaults to void. There is no value to inspect, so the caller learns of completion by awaiting.
QCoro::Task<> EndpointBlog::deletePost(Uuid postId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deletePost"), CallArguments().add("postId", postId));
}

// Both filters are sent on each call, set or not. For example, a tag of "plot" with an empty
// search sends tag "plot", search null and offset 0.
QCoro::Task<std::vector<DiscussionPost>> EndpointDiscussion::getPosts(std::optional<QString> tag,
                                                                      std::optional<QString> search) {
  return caller().call<std::vector<DiscussionPost>>(
      Endpoint::name(), QStringLiteral("getPosts"),
      CallArguments().add("tag", tag).add("search", search).add("offset", std::int64_t(0)));
}

// Shares its wire method name with the blog call of the same name. The endpoint name keeps the two
// apart, and this one is keyed by author and sends no offset.
QCoro::Task<std::vector<DiscussionPost>> EndpointDiscussion::getMyPosts(Uuid authorId) {
  return caller().call<std::vector<DiscussionPost>>(Endpoint::name(), QStringLiteral("getMyPosts"),
                                                    CallArguments().add("authorId", authorId));
}

QCoro::Task<std::vector<DiscussionComment>> EndpointDiscussion::getComments(Uuid postId) {
  return caller().call<std::vector<DiscussionComment>>(Endpoint::name(), QStringLiteral("getComments"),
                                                       CallArguments().add("postId", postId));
}

// Asked for by author and not by post, so the caller matches the votes to the posts or comments on
// screen.
QCoro::Task<std::vector<DiscussionVote>> EndpointDiscussion::getMyVotes(Uuid authorId) {
  return caller().call<std::vector<DiscussionVote>>(Endpoint::name(), QStringLiteral("getMyVotes"),
                                                    CallArguments().add("authorId", authorId));
}

// Unlike a blog post, a discussion post has no placeholder text: title and body must be ready when
// this is called.
QCoro::Task<DiscussionPost> EndpointDiscussion::createPost(Uuid authorId, QString title, QString body,
                                                           const std::vector<QString>& tags) {
  return caller().call<DiscussionPost>(
      Endpoint::name(), QStringLiteral("createPost"),
      CallArguments().add("authorId", authorId).add("title", title).add("body", body).add("tags", tags));
}

// The two ids have the same type, so swapping author and post still compiles. Keep the order when
// calling. Supporting replies would mean replacing the fixed null with a parameter.
QCoro::Task<DiscussionComment> EndpointDiscussion::createComment(Uuid authorId, Uuid postId, QString body) {
  return caller().call<DiscussionComment>(
      Endpoint::name(), QStringLiteral("createComment"),
      CallArguments().add("authorId", authorId).add("postId", postId).add("body", body).addNull("parentCommentId"));
}

// The value goes out exactly as given, with no clamping or conversion on the way.
QCoro::Task<> EndpointDiscussion::votePost(Uuid authorId, Uuid postId, std::int64_t value) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("votePost"),
                             CallArguments().add("authorId", authorId).add("postId", postId).add("value", value));
}

// Differs from votePost in the method name and in the key of the target, commentId instead of
// postId. The two must change together, or the comment's id would go out under the wrong key.
QCoro::Task<> EndpointDiscussion::voteComment(Uuid authorId, Uuid commentId, std::int64_t value) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("voteComment"),
                             CallArguments().add("authorId", authorId).add("commentId", commentId).add("value", value));
}

// The moderator's id is the only argument, so the request carries no filter or offset to narrow
// the list.
QCoro::Task<std::vector<DiscussionPost>> EndpointDiscussion::getPendingPosts(Uuid moderatorId) {
  return caller().call<std::vector<DiscussionPost>>(Endpoint::name(), QStringLiteral("getPendingPosts"),
                                                    CallArguments().add("moderatorId", moderatorId));
}

QCoro::Task<std::vector<DiscussionComment>> EndpointDiscussion::getPendingComments(Uuid moderatorId) {
  return caller().call<std::vector<DiscussionComment>>(Endpoint::name(), QStringLiteral("getPendingComments"),
                                                       CallArguments().add("moderatorId", moderatorId));
}

// The target comes first and the acting moderator second, the reverse of the vote methods, where
// the acting author leads. Both are Uuid, so the compiler does not catch a mix-up.
QCoro::Task<> EndpointDiscussion::approvePost(Uuid postId, Uuid moderatorId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("approvePost"),
                             CallArguments().add("postId", postId).add("moderatorId", moderatorId));
}

// Sends the post id alone, without the moderator id that approval carries.
QCoro::Task<> EndpointDiscussion::rejectPost(Uuid postId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("rejectPost"), CallArguments().add("postId", postId));
}

QCoro::Task<> EndpointDiscussion::approveComment(Uuid commentId, Uuid moderatorId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("approveComment"),
                             CallArguments().add("commentId", commentId).add("moderatorId", moderatorId));
}

QCoro::Task<> EndpointDiscussion::rejectComment(Uuid commentId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("rejectComment"),
                             CallArguments().add("commentId", commentId));
}

// Either filter may be left empty and then goes out as null under its own key. For example, an
// empty query with genre "fantasy" sends query null and genre "fantasy".
QCoro::Task<std::vector<AuthorProfile>> EndpointSocial::getPublicAuthors(std::optional<QString> query,
                                                                         std::optional<QString> genre) {
  return caller().call<std::vector<AuthorProfile>>(Endpoint::name(), QStringLiteral("getPublicAuthors"),
                                                   CallArguments().add("query", query).add("genre", genre));
}

// The optional lets an id that yields no public author come back as an empty result, so check it
// before use.
QCoro::Task<std::optional<AuthorProfile>> EndpointSocial::getPublicAuthorById(Uuid authorId) {
  return caller().call<std::optional<AuthorProfile>>(Endpoint::name(), QStringLiteral("getPublicAuthorById"),
                                                     CallArguments().add("authorId", authorId));
}

QCoro::Task<std::vector<AuthorProfile>> EndpointSocial::getMyFavorites(Uuid authorId) {
  return caller().call<std::vector<AuthorProfile>>(Endpoint::name(), QStringLiteral("getMyFavorites"),
                                                   CallArguments().add("authorId", authorId));
}

// The first id is the author doing the favoriting, the second the one being favorited; swapped,
// the call would record the opposite relation.
QCoro::Task<> EndpointSocial::favoriteAuthor(Uuid authorId, Uuid favoritedAuthorId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("favoriteAuthor"),
                             CallArguments().add("authorId", authorId).add("favoritedAuthorId", favoritedAuthorId));
}

// Identifies the favorite by the same pair of ids in the same order as favoriteAuthor, so a caller
// needs no separate id to undo it.
QCoro::Task<> EndpointSocial::unfavoriteAuthor(Uuid authorId, Uuid favoritedAuthorId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("unfavoriteAuthor"),
                             CallArguments().add("authorId", authorId).add("favoritedAuthorId", favoritedAuthorId));
}

// The owner is sent beside the record. Keep the returned work, since updatePublishedWork
// identifies its target through the record alone and deletePublishedWork needs an id.
QCoro::Task<PublishedWork> EndpointSocial::addPublishedWork(Uuid authorId, const PublishedWork& work) {
  return caller().call<PublishedWork>(Endpoint::name(), QStringLiteral("addPublishedWork"),
                                      CallArguments().add("authorId", authorId).add("work", work));
}

// With no id beside it, the record itself has to say which work is meant, so pass one obtained
// from an earlier call and not a freshly built one.
QCoro::Task<PublishedWork> EndpointSocial::updatePublishedWork(const PublishedWork& work) {
  return caller().call<PublishedWork>(Endpoint::name(), QStringLiteral("updatePublishedWork"),
                                      CallArguments().add("work", work));
}

QCoro::Task<> EndpointSocial::deletePublishedWork(Uuid workId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deletePublishedWork"),
                             CallArguments().add("workId", workId));
}

}  // namespace qv
