// The quest board page on quest providers the test sets.

#include "studio/quests/quests_section.h"

#include "platform/async/fake_clock.h"
#include "platform/state/container.h"
#include "studio/components/quest_level_card.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/quest_provider.h"
#include "tests/support/await_task.h"

#include <QDateTime>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

using test::pumpUntil;

// The value is a parameter taken by value, so the coroutine holds its own copy and the test can
// change its fields meanwhile.
template <class T>
QCoro::Task<T> readyQuestValue(T value) {
  co_return value;
}

// The co_return after the throw is never reached but makes this a coroutine. Without it the throw
// would leave the call itself, inside the provider override, rather than be held by the task.
QCoro::Task<std::vector<LeaderboardEntry>> brokenLeaderboard() {
  throw Error(QStringLiteral("leaderboard offline"));
  co_return std::vector<LeaderboardEntry>{};
}

// A weekly quest at 2 of 10. repeatable is how often it can be completed in a period and done how
// often it has been: 3 and 2 still shows the amount, 3 and 3 shows "Done".
QuestBoardEntry weekly(const char* name, std::int64_t repeatable, std::int64_t done, std::optional<QString> icon = std::nullopt) {
  QuestBoardEntry e{};
  e.quest.name = QString::fromLatin1(name);
  e.quest.cadence = QuestCadence::weekly;
  e.quest.goalAmount = 10;
  e.quest.pointsReward = 30;
  e.quest.repeatable = repeatable;
  e.quest.iconName = std::move(icon);
  e.currentAmount = 2;
  e.completionsThisPeriod = done;
  return e;
}

// The overrides read these fields at each load, not when the world is built, so a test sets them
// before open() or before it invalidates a provider. The container's lambdas capture this, so a
// world must stay where it was made.
struct QuestsWorld {
  QuestBoard board{};
  std::vector<LeaderboardEntry> leaders;
  bool leaderboardFails = false;
  int boardLoads = 0, leaderLoads = 0, historyLoads = 0;
  FakeClock clock;
  state::Container container{{
      clockProvider.overrideWithValue(&clock),
      questBoardProvider.overrideWith([this](state::Ref&) {
        ++boardLoads;
        return readyQuestValue(board);
      }),
      questLeaderboardProvider.overrideWith([this](state::Ref&) {
        ++leaderLoads;
        return leaderboardFails ? brokenLeaderboard() : readyQuestValue(leaders);
      }),
      questHistoryProvider.overrideWith([this](state::Ref&) {
        ++historyLoads;
        return readyQuestValue(std::vector<QuestCompletion>{});
      }),
  }};
  QWidget window;
  QuestsSection* page = nullptr;
  QuestsWorld() {
    board.questLevel = 3;
    board.questPoints = 350;
    board.nextLevelAt = 600;
    window.resize(1000, 800);
  }
  void open() {
    page = new QuestsSection(container.ref(), nullptr, &window);
    page->resize(window.size());
  }
  // Needs open() first. A tab whose page is not there yet gives an empty list, so tests can poll
  // this until the labels arrive.
  QStringList texts(QuestsSection::Tab tab, const char* name) const {
    QStringList out;
    if (QWidget* p = page->tabPage(tab))
      for (QLabel* l : p->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
    return out;
  }
};

TEST(QuestsSection, QuestsTabGroupsByCadenceAndMarksDoneQuests) {
  QuestsWorld w;
  w.board.entries = {weekly("Two of three", 3, 2, QStringLiteral("no_such_icon")), weekly("All three", 3, 3, QStringLiteral("bolt"))};
  w.open();
  ASSERT_TRUE(pumpUntil([&] { return !w.texts(QuestsSection::Tab::quests, "questName").isEmpty(); }));
  EXPECT_EQ(w.texts(QuestsSection::Tab::quests, "questCadence"), QStringList{"WEEKLY"});
  EXPECT_EQ(w.texts(QuestsSection::Tab::quests, "questAmount"), (QStringList{"2/10", "Done"}));
  EXPECT_EQ(w.texts(QuestsSection::Tab::quests, "questRepeat"),
            (QStringList{"Completed 2/3 times this weekly", "Completed 3/3 times this weekly"}));
  QList<QLabel*> icons = w.page->tabPage(QuestsSection::Tab::quests)->findChildren<QLabel*>(QStringLiteral("questIcon"));
  ASSERT_EQ(icons.size(), 2);
  EXPECT_EQ(icons[0]->property("iconName").toString(), "emoji_events") << "an unknown icon shows the trophy";
  EXPECT_EQ(icons[1]->property("iconName").toString(), "bolt");
  auto* card = w.page->tabPage(QuestsSection::Tab::quests)->findChild<QuestLevelCard*>();
  ASSERT_NE(card, nullptr);
  // The bar does not start from zero, which would give 350 / 600. One sixth fits a level that runs
  // from 300 to 600: 50 of its 300 points are earned.
  EXPECT_DOUBLE_EQ(card->barFraction(), 1.0 / 6.0);
  EXPECT_EQ(card->pointsText(), "350 / 600 pts");
  EXPECT_EQ(card->remainingText(), "250 points to level 4");
  // The header's pills, now that the board is there.
  ASSERT_NE(w.page->findChild<QLabel*>(QStringLiteral("questLevelPill")), nullptr);
  EXPECT_EQ(w.page->findChild<QLabel*>(QStringLiteral("questLevelPill"))->text(), "Level 3");
  EXPECT_EQ(w.page->findChild<QLabel*>(QStringLiteral("questPointsPill"))->text(), "350 pts");
  EXPECT_EQ(questIconFor(std::nullopt), "emoji_events");
}

TEST(QuestsSection, EmptyBoardLeaderboardRowsAndFailures) {
  QuestsWorld w;
  // No pen name is set, so the row falls back to "Anonymous Author"; isCurrentUser below adds the
  // "You" to the second row.
  LeaderboardEntry nameless{};
  nameless.rank = 1;
  nameless.questLevel = 5;
  nameless.questPoints = 1200;
  LeaderboardEntry me{};
  me.rank = 2;
  me.penName = QStringLiteral("Ilse Marrow");
  me.questLevel = 4;
  me.isCurrentUser = true;
  w.leaders = {nameless, me};
  w.open();
  // The board was left without entries, which is what brings up this title.
  ASSERT_TRUE(pumpUntil([&] { return w.texts(QuestsSection::Tab::quests, "questEmptyTitle") == QStringList{"No quests available yet"}; }));
  EXPECT_EQ(w.leaderLoads, 0) << "a tab loads when first shown";
  QTest::mouseClick(w.page->findChild<QToolButton*>(QStringLiteral("questTab:Leaderboard")), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return w.texts(QuestsSection::Tab::leaderboard, "leaderboardName").size() == 2; }));
  EXPECT_EQ(w.texts(QuestsSection::Tab::leaderboard, "leaderboardName"), (QStringList{"Anonymous Author", "Ilse Marrow"}));
  EXPECT_EQ(w.texts(QuestsSection::Tab::leaderboard, "leaderboardLevel"), (QStringList{"Level 5", "Level 4 · You"}));
  EXPECT_EQ(w.texts(QuestsSection::Tab::leaderboard, "leaderboardRank"), (QStringList{"#1", "#2"}));

  w.leaderboardFails = true;
  w.container.ref().invalidate(questLeaderboardProvider);
  // Tried again ten more times first, each after its wait; meanwhile the page keeps its rows.
  ASSERT_TRUE(pumpUntil([&] { return w.leaderLoads == 2; }));
  EXPECT_EQ(w.texts(QuestsSection::Tab::leaderboard, "leaderboardName").size(), 2);
  // 200 + 400 + 800 + 1600 + 3200 ms make 6.2 s, and five waits of 6.4 s make 32 s: 38.2 s in all.
  w.clock.advance(std::chrono::milliseconds(38'200));  // 200 ms doubling to 6.4 s, ten waits in all
  ASSERT_TRUE(pumpUntil([&] { return !w.texts(QuestsSection::Tab::leaderboard, "questFailure").isEmpty(); }));
  EXPECT_EQ(w.texts(QuestsSection::Tab::leaderboard, "questFailure"), QStringList{"Something went wrong.\nleaderboard offline"});
  // One load when the tab was first shown, one after the invalidation, and the ten repeats.
  EXPECT_EQ(w.leaderLoads, 12);
}

TEST(QuestsSection, RefreshReloadsAllThreeAndHistoryTimesAreLocal) {
  QuestsWorld w;
  w.open();
  // The quests tab loads on opening; the other two load when selected. All three must have loaded
  // once before the refresh, or the counts of 2 could come from a first load.
  w.page->selectTab(QuestsSection::Tab::history);
  w.page->selectTab(QuestsSection::Tab::leaderboard);
  ASSERT_TRUE(pumpUntil([&] { return w.boardLoads == 1 && w.leaderLoads == 1 && w.historyLoads == 1; }));
  QTest::mouseClick(w.page->findChild<QToolButton*>(QStringLiteral("questsRefresh")), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return w.boardLoads == 2 && w.leaderLoads == 2 && w.historyLoads == 2; }));
  // Made from local time, so the expected text is the same in every time zone the test runs in.
  const Timestamp at = Timestamp::fromDateTime(QDateTime(QDate(2026, 1, 5), QTime(15, 4), Qt::LocalTime));
  EXPECT_EQ(questHistoryTime(at), "Jan 5, 2026 3:04 PM");
  // A quest that can be completed once has no repeat line.
  QuestBoardEntry once = weekly("Once", 1, 0);
  EXPECT_EQ(questRepeatLine(once), "");
}

}  // namespace
}  // namespace qv
