#pragma once

// A post on the moderated community discussion board.

#include "client/protocol/definitions/discussion_status.h"
#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;
struct DiscussionComment;

struct DiscussionPost {
  Uuid id = Uuid::mint();
  Uuid authorId;
  Nested<AuthorProfile> author{};
  QString title;
  QString body;
  DiscussionStatus status = DiscussionStatus::pending;
  std::vector<QString> tags;
  std::int64_t upvotes = 0;
  std::int64_t downvotes = 0;
  std::int64_t commentCount = 0;
  std::optional<std::vector<DiscussionComment>> comments;
  std::optional<Timestamp> approvedAt{};
  std::optional<Uuid> approvedById{};
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::DiscussionPost, "DiscussionPost", QV_DEF(id), QV_REQ(authorId), QV_OPT(author), QV_REQ(title),
          QV_REQ(body), QV_DEF(status), QV_REQ(tags), QV_DEF(upvotes), QV_DEF(downvotes),
          QV_DEF(commentCount), QV_OPT(comments), QV_OPT(approvedAt), QV_OPT(approvedById), QV_OPT(createdAt),
          QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
