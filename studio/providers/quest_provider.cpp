/*
 * Loads the author's quest board, leaderboard and completion history from the server and turns the
 * raw counts into figures for display. The three loaders share one pattern: tie the provider to
 * the session's author, wait for the profile, then make the call. The arithmetic below them is
 * pure and works on records already loaded, so it needs no provider.
 */
#include "studio/providers/quest_provider.h"

#include "client/protocol/client.h"
#include "platform/state/ref.h"
#include "platform/state/shared_ref.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <limits>

namespace qv {

namespace {

// Each waits for the signed-in author, so nothing is asked before the sign-in, and loads again for
// another account.
QCoro::Task<QuestBoard> loadQuestBoard(std::shared_ptr<state::Ref> ref) {
  co_await ref->future(authorProfileProvider);
  co_return co_await ref->read(serverClientProvider)->quest.getQuestBoard();
}

QCoro::Task<std::vector<LeaderboardEntry>> loadLeaderboard(std::shared_ptr<state::Ref> ref) {
  co_await ref->future(authorProfileProvider);
  co_return co_await ref->read(serverClientProvider)->quest.getLeaderboard();
}

QCoro::Task<std::vector<QuestCompletion>> loadQuestHistory(std::shared_ptr<state::Ref> ref) {
  co_await ref->future(authorProfileProvider);
  co_return co_await ref->read(serverClientProvider)->quest.getHistory();
}

}  // namespace

const state::FutureProvider<QuestBoard> questBoardProvider(
    [](state::SharedRef ref) -> QCoro::Task<QuestBoard> {
      // Called here, before the coroutine starts, so the tie to the author is in place even while
      // the profile is still awaited.
      watchSessionAuthorId(*ref);
      // The coroutine gets an owning pointer because it uses the ref again after suspending on the
      // profile.
      return loadQuestBoard(ref->shared_from_this());
    },
    {.name = QStringLiteral("questBoardProvider"), .accountData = true, .retry = true});

const state::FutureProvider<std::vector<LeaderboardEntry>> questLeaderboardProvider(
    [](state::SharedRef ref) -> QCoro::Task<std::vector<LeaderboardEntry>> {
      watchSessionAuthorId(*ref);
      return loadLeaderboard(ref->shared_from_this());
    },
    {.name = QStringLiteral("questLeaderboardProvider"), .accountData = true, .retry = true});

const state::FutureProvider<std::vector<QuestCompletion>> questHistoryProvider(
    [](state::SharedRef ref) -> QCoro::Task<std::vector<QuestCompletion>> {
      watchSessionAuthorId(*ref);
      return loadQuestHistory(ref->shared_from_this());
    },
    {.name = QStringLiteral("questHistoryProvider"), .accountData = true, .retry = true});

const state::Provider<bool> questsEnabledProvider(
    [](state::Ref& ref) {
      // The author profile as the session serves it (the same value as authorProfileProvider).
      const auto& profile = ref.watch(sessionAuthorProvider);
      return profile.value ? profile.value->questsEnabled : true;
    },
    {.name = QStringLiteral("questsEnabledProvider")});

void QuestActions::refreshAll(state::Ref& ref) {
  ref.invalidate(questBoardProvider);
  ref.invalidate(questLeaderboardProvider);
  ref.invalidate(questHistoryProvider);
}

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  // Subtraction can only overflow upwards when b is negative, and only downwards when b is
  // positive, so the sign of b picks the limit.
  return b < 0 ? kMax : kMin;
}

std::int64_t saturatingMul(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_mul_overflow(a, b, &out)) return out;
  // Equal signs mean the true product is positive. A zero factor never gets here, since it cannot
  // overflow.
  return (a < 0) == (b < 0) ? kMax : kMin;
}

}  // namespace

QuestLevelProgress questLevelProgress(std::int64_t level, std::int64_t points, std::int64_t nextLevelAt) {
  QuestLevelProgress p;
  // For level 3 with 450 points and the next level at 600, the start is 50 x 3 x 2 = 300, the span
  // 300, the progress 150 and the remainder 150, so fraction() gives 0.5.
  p.levelStart = saturatingMul(saturatingMul(50, level), saturatingSub(level, 1));
  // The lower bound of 1 keeps fraction() from dividing by zero when nextLevelAt is not above the
  // start, and gives the next clamp a valid upper bound.
  p.span = std::clamp(saturatingSub(nextLevelAt, p.levelStart), std::int64_t(1), QuestLevelProgress::kMaxSpan);
  p.progress = std::clamp(saturatingSub(points, p.levelStart), std::int64_t(0), p.span);
  p.remaining = std::clamp(saturatingSub(nextLevelAt, points), std::int64_t(0), QuestLevelProgress::kMaxSpan);
  return p;
}

QuestLevelProgress questLevelProgress(const QuestBoard& board) {
  return questLevelProgress(board.questLevel, board.questPoints, board.nextLevelAt);
}

// A quest whose repeatable is 0 counts as done without any completion.
bool questDone(const QuestBoardEntry& entry) { return entry.completionsThisPeriod >= entry.quest.repeatable; }

double questEntryProgress(const QuestBoardEntry& entry) {
  // Tested before the amounts, so a done quest shows a full bar even if its current amount is low
  // or its goal is 0.
  if (questDone(entry)) return 1.0;
  if (entry.quest.goalAmount <= 0) return 0.0;
  return std::clamp(double(entry.currentAmount) / double(entry.quest.goalAmount), 0.0, 1.0);
}

std::int64_t completedQuestCount(const QuestBoard& board) {
  return std::int64_t(std::count_if(board.entries.begin(), board.entries.end(), questDone));
}

}  // namespace qv
