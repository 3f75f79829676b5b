#pragma once

// The public summary of an author for the server's web pages. The studio never builds or reads it.

#include "client/protocol/record.h"

namespace qv {

struct MarketingAuthorProfile {
  std::optional<QString> penName{};
  std::optional<QString> avatarUrl{};
  std::optional<QString> bio{};
  std::optional<QString> websiteUrl{};
  bool isPublic;
  std::optional<std::int64_t> dailyWordGoal{};
  std::int64_t questLevel;
  std::int64_t questPoints;
  std::optional<Timestamp> createdAt{};
};

}  // namespace qv

QV_RECORD(qv::MarketingAuthorProfile, "MarketingAuthorProfile", QV_OPT(penName), QV_OPT(avatarUrl),
          QV_OPT(bio), QV_OPT(websiteUrl), QV_REQ(isPublic), QV_OPT(dailyWordGoal), QV_REQ(questLevel),
          QV_REQ(questPoints), QV_OPT(createdAt));
