#pragma once

// One completion of a quest by an author.

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/quest.h"
#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;
struct Quest;

struct QuestCompletion {
  Uuid id = Uuid::mint();
  Uuid authorId;
  Nested<AuthorProfile> author{};
  std::optional<Uuid> questId{};
  Nested<Quest> quest{};
  QString questName;
  std::int64_t pointsAwarded;
  std::int64_t levelAfter;
  bool leveledUp = false;
  // Whether the author has seen its celebration.
  bool acknowledged = false;
  Timestamp completedAt;
};

}  // namespace qv

QV_RECORD(qv::QuestCompletion, "QuestCompletion", QV_DEF(id), QV_REQ(authorId), QV_OPT(author),
          QV_OPT(questId), QV_OPT(quest), QV_REQ(questName), QV_REQ(pointsAwarded), QV_REQ(levelAfter),
          QV_DEF(leveledUp), QV_DEF(acknowledged), QV_REQ(completedAt));
