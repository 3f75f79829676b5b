/*
 * Pairs the author's level and points with a list of entries, each of which holds its whole Quest
 * by value.
 */
#pragma once

// The author's quest overview.

#include "client/protocol/definitions/quest_board_entry.h"
#include "client/protocol/record.h"

namespace qv {

struct QuestBoardEntry;

struct QuestBoard {
  std::int64_t questLevel;
  std::int64_t questPoints;
  std::int64_t nextLevelAt;
  std::vector<QuestBoardEntry> entries;
};

}  // namespace qv

QV_RECORD(qv::QuestBoard, "QuestBoard", QV_REQ(questLevel), QV_REQ(questPoints), QV_REQ(nextLevelAt),
          QV_REQ(entries));
