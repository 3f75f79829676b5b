#pragma once

// The signed-in author's quests as the server counts them: the board of the current periods, the
// leaderboard and the history of completions, the author's quest switch, and the level arithmetic
// that the dashboard's banner and the quest board's level card share.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/leaderboard_entry.h"
#include "client/protocol/definitions/quest_board.h"
#include "client/protocol/definitions/quest_board_entry.h"
#include "client/protocol/definitions/quest_completion.h"
#endif
#include "platform/state/provider.h"

#include <cstdint>
#include <vector>

namespace qv {

namespace state {
class Ref;
}

// Level, points and the quests of the current periods.
extern const state::FutureProvider<QuestBoard> questBoardProvider;
// At most 100 authors, in the server's order.
extern const state::FutureProvider<std::vector<LeaderboardEntry>> questLeaderboardProvider;
// The author's completed quests, in the server's order.
extern const state::FutureProvider<std::vector<QuestCompletion>> questHistoryProvider;
// The profile's quest switch; true while no profile is loaded (loading or failed).
extern const state::Provider<bool> questsEnabledProvider;

class QuestActions {
 public:
  QuestActions() = delete;
  // Reloads the board, the leaderboard and the history when next watched.
  static void refreshAll(state::Ref& ref);
};

// Where the author stands inside the current level. Every figure is computed in saturating 64-bit
// arithmetic, so no value a record can carry overflows.
struct QuestLevelProgress {
  static constexpr std::int64_t kMaxSpan = std::int64_t(1) << 30;
  std::int64_t levelStart = 0;  // 50 x L x (L - 1): level 1 at 0, level 2 at 100, level 3 at 300
  std::int64_t span = 1;        // nextLevelAt - levelStart, within 1 ... 2^30
  std::int64_t progress = 0;    // points - levelStart, within 0 ... span
  std::int64_t remaining = 0;   // nextLevelAt - points, within 0 ... 2^30
  double fraction() const { return double(progress) / double(span); }
};
QuestLevelProgress questLevelProgress(std::int64_t level, std::int64_t points, std::int64_t nextLevelAt);
QuestLevelProgress questLevelProgress(const QuestBoard& board);

// A quest is done for its period once it was completed as often as it may be.
bool questDone(const QuestBoardEntry& entry);
// The bar of one quest: full when done, else current / goal within 0 ... 1; a goal of 0 or less
// draws an empty bar.
double questEntryProgress(const QuestBoardEntry& entry);
// How many of the board's quests are done.
std::int64_t completedQuestCount(const QuestBoard& board);

}  // namespace qv
