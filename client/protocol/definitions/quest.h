/*
 * Describes a quest as a kind of action to count, the amount to reach, the period and the points
 * earned, with defaults for its availability and order.
 */
#pragma once

// One quest of the server's catalogue.

#include "client/protocol/definitions/quest_cadence.h"
#include "client/protocol/definitions/quest_goal_type.h"
#include "client/protocol/record.h"

namespace qv {

struct Quest {
  Uuid id = Uuid::mint();
  QString name;
  std::optional<QString> description{};
  // From here to pointsReward nothing has an initial value, so code that builds a Quest must set
  // all four before reading them.
  QuestCadence cadence;
  QuestGoalType goalType;
  std::int64_t goalAmount;
  std::int64_t pointsReward;
  // Completions that count in one period.
  std::int64_t repeatable = 1;
  bool active = true;
  std::int64_t requiredLevel = 1;
  std::optional<QString> iconName{};
  std::int64_t sortOrder = 0;
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::Quest, "Quest", QV_DEF(id), QV_REQ(name), QV_OPT(description), QV_REQ(cadence),
          QV_REQ(goalType), QV_REQ(goalAmount), QV_REQ(pointsReward), QV_DEF(repeatable), QV_DEF(active),
          QV_DEF(requiredLevel), QV_OPT(iconName), QV_DEF(sortOrder), QV_OPT(createdAt), QV_OPT(updatedAt));
