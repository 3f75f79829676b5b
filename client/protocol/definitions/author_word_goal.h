#pragma once

// One day of an author's writing against the daily goal.

#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;

struct AuthorWordGoal {
  Uuid id = Uuid::mint();
  // The studio counts none as 0.
  std::optional<std::int64_t> currentWordCount{};
  std::optional<std::int64_t> targetWordCount{};
  Uuid authorId;
  Nested<AuthorProfile> author{};
  // Its calendar date is the day the record counts for.
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::AuthorWordGoal, "AuthorWordGoal", QV_DEF(id), QV_OPT(currentWordCount), QV_OPT(targetWordCount),
          QV_REQ(authorId), QV_OPT(author), QV_OPT(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
