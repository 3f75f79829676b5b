#pragma once

// Endpoints of blogs, discussions and social features.
// Each method is one authenticated remote call. Its arguments go out under the parameter names and in
// parameter order, an empty optional as null, with the constants a method fills in itself in their places.
// Records are only declared here: include their headers to call.

#include "client/protocol/endpoint.h"
#include "platform/async/task_fwd.h"
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

struct AuthorProfile;
struct Blog;
struct BlogPost;
struct DiscussionComment;
struct DiscussionPost;
struct DiscussionVote;
struct PublishedWork;

class EndpointBlog : public Endpoint {
 public:
  explicit EndpointBlog(Client& caller) : Endpoint(caller, QStringLiteral("blog")) {}
  QCoro::Task<std::optional<Blog>> getMyBlog(Uuid authorId);
  // Sends offset 0: the first page only.
  QCoro::Task<std::vector<BlogPost>> getMyPosts(Uuid blogId);
  // Sends slug as null: the server makes it.
  QCoro::Task<Blog> createBlog(Uuid authorId, QString title, std::optional<QString> description);
  QCoro::Task<Blog> updateBlog(Uuid authorId, Uuid blogId, QString title, std::optional<QString> description,
                               QString slug, bool isPublic);
  // A new post starts as an empty "Untitled Post" without excerpt.
  QCoro::Task<BlogPost> createPost(Uuid blogId, const std::vector<QString>& tags);
  QCoro::Task<BlogPost> updatePost(Uuid postId, QString title, QString body, const std::vector<QString>& tags,
                                   std::optional<QString> excerpt);
  QCoro::Task<BlogPost> publishPost(Uuid postId);
  QCoro::Task<BlogPost> unpublishPost(Uuid postId);
  QCoro::Task<void> deletePost(Uuid postId);
};

class EndpointDiscussion : public Endpoint {
 public:
  explicit EndpointDiscussion(Client& caller) : Endpoint(caller, QStringLiteral("discussion")) {}
  // Sends offset 0: the first page only. a null tag or search does not filter.
  QCoro::Task<std::vector<DiscussionPost>> getPosts(std::optional<QString> tag, std::optional<QString> search);
  QCoro::Task<std::vector<DiscussionPost>> getMyPosts(Uuid authorId);
  QCoro::Task<std::vector<DiscussionComment>> getComments(Uuid postId);
  QCoro::Task<std::vector<DiscussionVote>> getMyVotes(Uuid authorId);
  QCoro::Task<DiscussionPost> createPost(Uuid authorId, QString title, QString body, const std::vector<QString>& tags);
  // Sends parentCommentId as null: comments are always top-level.
  QCoro::Task<DiscussionComment> createComment(Uuid authorId, Uuid postId, QString body);
  QCoro::Task<void> votePost(Uuid authorId, Uuid postId, std::int64_t value);
  QCoro::Task<void> voteComment(Uuid authorId, Uuid commentId, std::int64_t value);
  QCoro::Task<std::vector<DiscussionPost>> getPendingPosts(Uuid moderatorId);
  QCoro::Task<std::vector<DiscussionComment>> getPendingComments(Uuid moderatorId);
  QCoro::Task<void> approvePost(Uuid postId, Uuid moderatorId);
  QCoro::Task<void> rejectPost(Uuid postId);
  QCoro::Task<void> approveComment(Uuid commentId, Uuid moderatorId);
  QCoro::Task<void> rejectComment(Uuid commentId);
};

class EndpointMarketingProfile : public Endpoint {
 public:
  explicit EndpointMarketingProfile(Client& caller) : Endpoint(caller, QStringLiteral("marketingProfile")) {}
};

class EndpointSocial : public Endpoint {
 public:
  explicit EndpointSocial(Client& caller) : Endpoint(caller, QStringLiteral("social")) {}
  QCoro::Task<std::vector<AuthorProfile>> getPublicAuthors(std::optional<QString> query, std::optional<QString> genre);
  QCoro::Task<std::optional<AuthorProfile>> getPublicAuthorById(Uuid authorId);
  QCoro::Task<std::vector<AuthorProfile>> getMyFavorites(Uuid authorId);
  QCoro::Task<void> favoriteAuthor(Uuid authorId, Uuid favoritedAuthorId);
  QCoro::Task<void> unfavoriteAuthor(Uuid authorId, Uuid favoritedAuthorId);
  QCoro::Task<PublishedWork> addPublishedWork(Uuid authorId, const PublishedWork& work);
  QCoro::Task<PublishedWork> updatePublishedWork(const PublishedWork& work);
  QCoro::Task<void> deletePublishedWork(Uuid workId);
};

}  // namespace qv
