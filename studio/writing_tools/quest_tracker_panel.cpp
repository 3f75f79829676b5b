/*
 * Shows a quest board as a level card followed by the quests that still have completions left in
 * the current period. A change reported by the watcher runs render(), which discards the previous
 * body widget and builds a new one from the board's current state: a spinner, an error message or
 * the scrolling list. Two free functions hold the rules for which quests are listed and how full a
 * bar is. The query methods at the end keep no state of their own; they read the names and message
 * back from the widgets render() built.
 */
#include "studio/writing_tools/quest_tracker_panel.h"

#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/providers/quest_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace quest_tracker_panel_detail {
namespace {

const QColor kQuestAccent = QColor::fromRgba(0xFF818CF8);

// The range of 1000 steps lets a fraction show finer than whole percents: a fill of 0.256 becomes
// 256. Callers pass a fill already limited to 0..1, since QProgressBar ignores a value outside its
// range.
QProgressBar* questBar(double fill, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 1000);
  bar->setTextVisible(false);
  bar->setFixedHeight(5);
  bar->setValue(int(std::lround(fill * 1000)));
  bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                    "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                         .arg(cssColor(QColor(Qt::white), 0.1), cssColor(kQuestAccent)));
  return bar;
}

}  // namespace
}  // namespace quest_tracker_panel_detail

// Keeps the board's order and stops at `limit` entries, so a limit of 0 gives an empty list. A
// quest with repeatable 3 stays listed at 2 completions and drops out at 3.
std::vector<QuestBoardEntry> openQuestEntries(const QuestBoard& board, std::size_t limit) {
  std::vector<QuestBoardEntry> open;
  for (const QuestBoardEntry& entry : board.entries) {
    if (open.size() >= limit) break;
    if (entry.completionsThisPeriod < entry.quest.repeatable) open.push_back(entry);
  }
  return open;
}

// 30 of 120 gives 0.25, and 150 of 100 is held at 1.0. A goal below 1 returns an empty bar, which
// also avoids dividing by zero.
double questBarFill(std::int64_t value, std::int64_t goal) {
  if (goal < 1) return 0.0;
  return std::clamp(double(value) / double(goal), 0.0, 1.0);
}

// render() uses both the column and the watcher, so they must be set before the first call.
QuestTrackerPanel::QuestTrackerPanel(state::Ref& ref, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("questTrackerPanel"));
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

void QuestTrackerPanel::render() {
  using namespace quest_tracker_panel_detail;
  const Theme& theme = themeOf(m_watcher->ref());
  // Deletion waits for the event loop, so the old body may briefly outlive this call. Resetting
  // m_body at once keeps the query methods from finding its rows.
  if (m_body) m_body->deleteLater();
  m_body = nullptr;
  const auto& board = m_watcher->watch(questBoardProvider);
  // The spinner is only for a load with nothing to show yet; a reload that still holds a value
  // goes on to the list.
  if (board.isLoading() && !board.hasValue()) {
    m_body = new QWidget(this);
    auto* center = new QVBoxLayout(m_body);
    center->addWidget(new BusyRing(theme.accent, 28, 3, m_body), 0, Qt::AlignCenter);
    m_column->addWidget(m_body);
    return;
  }
  // An error takes precedence over a value that is still held.
  if (board.hasError() || !board.value) {
    m_body = new QWidget(this);
    auto* center = new QVBoxLayout(m_body);
    auto* text = plainLabel(QStringLiteral("Could not load quests."), m_body, QStringLiteral("questMessage"));
    text->setAlignment(Qt::AlignCenter);
    center->addWidget(text);
    m_column->addWidget(m_body);
    return;
  }
  const QuestBoard& data = *board.value;
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  m_body = scroll;
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  scroll->setWidget(body);

  auto* level = new QFrame(body);
  level->setObjectName(QStringLiteral("questLevelCard"));
  level->setAttribute(Qt::WA_StyledBackground, true);
  // The selector names the card because QLabel is itself a QFrame: a bare QFrame rule would draw
  // the border around the labels inside too.
  level->setStyleSheet(QStringLiteral("QFrame#questLevelCard { background: %1; border: 1px solid %2; border-radius: 18px; }")
                           .arg(cssColor(kQuestAccent, 0.15), cssColor(kQuestAccent, 0.35)));
  auto* levelColumn = new QVBoxLayout(level);
  levelColumn->setContentsMargins(16, 12, 16, 12);
  auto* levelRow = new QHBoxLayout;
  auto* medal = new QLabel(level);
  medal->setPixmap(materialIconPixmap(QStringLiteral("military_tech"), kQuestAccent, 22, IconStyle::round));
  levelRow->addWidget(medal);
  auto* levelText = plainLabel(QStringLiteral("Level ") + QString::number(data.questLevel), level, QStringLiteral("questLevel"));
  QFont bold = levelText->font();
  bold.setBold(true);
  levelText->setFont(bold);
  levelRow->addWidget(levelText, 1);
  levelRow->addWidget(plainLabel(QString::number(data.questPoints) + QStringLiteral(" pts"), level, QStringLiteral("questPoints")));
  levelColumn->addLayout(levelRow);
  // The fill is points over nextLevelAt, counted from zero and not from the start of the current
  // level: 150 of 200 fills three quarters.
  levelColumn->addWidget(questBar(questBarFill(data.questPoints, data.nextLevelAt), level));
  column->addWidget(level);

  column->addWidget(new SectionLabel(themeOf(m_watcher->ref()), QStringLiteral("IN PROGRESS"), body));
  const auto open = openQuestEntries(data);
  if (open.empty()) {
    auto* done = plainLabel(QStringLiteral("All caught up — great work! New quests refresh each day, week and month."), body,
                            QStringLiteral("questMessage"));
    done->setWordWrap(true);
    column->addWidget(done);
  }
  for (const QuestBoardEntry& entry : open) {
    auto* row = new QWidget(body);
    row->setObjectName(QStringLiteral("questRow"));
    // listedQuests() finds rows by their object name and reads this property, so the two must
    // change together.
    row->setProperty("questName", entry.quest.name);
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(0, 4, 0, 4);
    auto* top = new QHBoxLayout;
    auto* name = plainLabel(entry.quest.name, row, QStringLiteral("questName"));
    name->setWordWrap(true);
    top->addWidget(name, 1);
    auto* reward = plainLabel(QStringLiteral("+") + QString::number(entry.quest.pointsReward), row);
    reward->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(kQuestAccent)));
    top->addWidget(reward);
    rowColumn->addLayout(top);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(questBar(questBarFill(entry.currentAmount, entry.quest.goalAmount), row), 1);
    bottom->addWidget(plainLabel(QString::number(entry.currentAmount) + QStringLiteral("/") +
                                     QString::number(entry.quest.goalAmount),
                                 row));
    rowColumn->addLayout(bottom);
    column->addWidget(row);
  }
  // Takes up the spare height, so a short list stays at the top.
  column->addStretch(1);
  m_column->addWidget(scroll);
}

// Empty while the spinner or the error is shown, and also when no quest is open.
QStringList QuestTrackerPanel::listedQuests() const {
  QStringList names;
  if (!m_body) return names;
  for (QWidget* row : m_body->findChildren<QWidget*>(QStringLiteral("questRow"))) names << row->property("questName").toString();
  return names;
}

// The load failure and the all-done text share one object name, so either is returned here; the
// result is empty during loading or while quests are listed.
QString QuestTrackerPanel::message() const {
  if (!m_body) return {};
  auto* label = m_body->findChild<QLabel*>(QStringLiteral("questMessage"));
  return label ? label->text() : QString();
}

}  // namespace qv
