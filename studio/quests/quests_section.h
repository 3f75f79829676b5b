#pragma once

// The Quests section: the author's level and the quests of the current periods, the leaderboard and
// the history of completed quests, each tab read from its quest provider. The page writes nothing.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/leaderboard_entry.h"
#include "client/protocol/definitions/quest_board.h"
#include "client/protocol/definitions/quest_board_entry.h"
#include "client/protocol/definitions/quest_completion.h"
#endif

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QBoxLayout;
class QHBoxLayout;
class QStackedWidget;
class QToolButton;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// "Something went wrong.\n" and the error's text.
QString questFailureText(const std::exception_ptr& error);
// The icon of a quest by its icon name; the trophy for any other name or none.
QString questIconFor(const std::optional<QString>& iconName);
// "Completed 2/3 times this weekly"; empty when the quest may be completed only once a period.
QString questRepeatLine(const QuestBoardEntry& entry);
// The completion time in local time: "Jan 5, 2026 3:04 PM" in US English.
QString questHistoryTime(Timestamp completedAt);

class QuestsSection : public QWidget {
  Q_OBJECT
 public:
  enum class Tab { quests, leaderboard, history };

  QuestsSection(state::Ref& ref, QWidget* helpButton, QWidget* parent = nullptr);
  ~QuestsSection() override;

  void selectTab(Tab tab);
  Tab tab() const { return m_tab; }
  // The page of a tab, or null before it was first shown.
  QWidget* tabPage(Tab tab) const { return m_pages[std::size_t(tab)]; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void renderHeader();
  void renderTab(Tab tab);
  QWidget* questsContent(const QuestBoard& board, bool narrow);
  QWidget* leaderboardContent(const std::vector<LeaderboardEntry>& entries);
  QWidget* historyContent(const std::vector<QuestCompletion>& completions);

  std::shared_ptr<state::Ref> m_ref;
  QPointer<QWidget> m_helpButton;
  Tab m_tab = Tab::quests;
  bool m_narrow = false;
  QWidget* m_header = nullptr;
  QWidget* m_pills = nullptr;
  state::ProviderWatcher* m_headerWatcher = nullptr;
  std::array<QToolButton*, 3> m_tabButtons{};
  QStackedWidget* m_stack = nullptr;
  std::array<QWidget*, 3> m_pages{};
  std::array<state::ProviderWatcher*, 3> m_watchers{};
};

}  // namespace qv
