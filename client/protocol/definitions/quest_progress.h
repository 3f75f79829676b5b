#pragma once

// The server's record of an author's progress on one quest in one period.

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/quest.h"
#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;
struct Quest;

struct QuestProgress {
  Uuid id = Uuid::mint();
  Uuid authorId;
  Nested<AuthorProfile> author{};
  Uuid questId;
  Nested<Quest> quest{};
  QString periodKey;
  std::int64_t currentAmount = 0;
  std::int64_t completionsThisPeriod = 0;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::QuestProgress, "QuestProgress", QV_DEF(id), QV_REQ(authorId), QV_OPT(author), QV_REQ(questId),
          QV_OPT(quest), QV_REQ(periodKey), QV_DEF(currentAmount), QV_DEF(completionsThisPeriod),
          QV_OPT(updatedAt));
