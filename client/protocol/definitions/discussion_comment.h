#pragma once

// A comment on a discussion post, moderated like a post; comments can answer each other.

#include "client/protocol/definitions/discussion_status.h"
#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;
struct DiscussionPost;

struct DiscussionComment {
  Uuid id = Uuid::mint();
  Uuid postId;
  Nested<DiscussionPost> post{};
  Uuid authorId;
  Nested<AuthorProfile> author{};
  std::optional<Uuid> parentCommentId{};
  QString body;
  DiscussionStatus status = DiscussionStatus::pending;
  std::int64_t upvotes = 0;
  std::int64_t downvotes = 0;
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::DiscussionComment, "DiscussionComment", QV_DEF(id), QV_REQ(postId), QV_OPT(post),
          QV_REQ(authorId), QV_OPT(author), QV_OPT(parentCommentId), QV_REQ(body), QV_DEF(status),
          QV_DEF(upvotes), QV_DEF(downvotes), QV_OPT(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
