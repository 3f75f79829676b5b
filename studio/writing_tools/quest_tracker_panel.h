#pragma once

// The quest tracker tool: the author's level and the quests still open in their current period.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/quest_board.h"
#include "client/protocol/definitions/quest_board_entry.h"
#endif

#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The entries still open in their period (completions below `repeatable`), in board order, at most
// `limit` of them.
std::vector<QuestBoardEntry> openQuestEntries(const QuestBoard& board, std::size_t limit = 8);
// The filled share of a bar: value / goal clamped to 0..1, empty for a goal below 1.
double questBarFill(std::int64_t value, std::int64_t goal);

class QuestTrackerPanel : public QWidget {
 public:
  QuestTrackerPanel(state::Ref& ref, QWidget* parent = nullptr);

  // The names of the quests listed, for hosts and tests.
  QStringList listedQuests() const;
  QString message() const;

 private:
  void render();

  state::ProviderWatcher* m_watcher;
  QVBoxLayout* m_column;
  QWidget* m_body = nullptr;
};

}  // namespace qv
