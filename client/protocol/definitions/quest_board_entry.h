#pragma once

// One quest on the author's board, with progress in the current period.

#include "client/protocol/definitions/quest.h"
#include "client/protocol/record.h"

namespace qv {

struct QuestBoardEntry {
  Quest quest;
  std::int64_t currentAmount;
  std::int64_t completionsThisPeriod;
};

}  // namespace qv

QV_RECORD(qv::QuestBoardEntry, "QuestBoardEntry", QV_REQ(quest), QV_REQ(currentAmount),
          QV_REQ(completionsThisPeriod));
