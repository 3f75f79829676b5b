#pragma once

// One author's vote on a discussion post or comment; only the server creates it.

#include "client/protocol/record.h"

namespace qv {

struct DiscussionVote {
  Uuid id = Uuid::mint();
  Uuid authorId;
  Uuid targetId;
  QString targetType;
  // 1 up, -1 down.
  std::int64_t value;
  std::optional<Timestamp> createdAt{};
};

}  // namespace qv

QV_RECORD(qv::DiscussionVote, "DiscussionVote", QV_DEF(id), QV_REQ(authorId), QV_REQ(targetId),
          QV_REQ(targetType), QV_REQ(value), QV_OPT(createdAt));
