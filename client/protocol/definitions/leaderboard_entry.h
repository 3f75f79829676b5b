#pragma once

// One row of the quest leaderboard.

#include "client/protocol/record.h"

namespace qv {

struct LeaderboardEntry {
  // 1 for the first.
  std::int64_t rank;
  std::optional<QString> penName{};
  std::optional<QString> avatarUrl{};
  std::int64_t questPoints;
  std::int64_t questLevel;
  bool isCurrentUser;
};

}  // namespace qv

QV_RECORD(qv::LeaderboardEntry, "LeaderboardEntry", QV_REQ(rank), QV_OPT(penName), QV_OPT(avatarUrl),
          QV_REQ(questPoints), QV_REQ(questLevel), QV_REQ(isCurrentUser));
