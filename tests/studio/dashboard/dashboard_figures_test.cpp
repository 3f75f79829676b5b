// The dashboard's figures, the writing-activity grid and the quest level arithmetic, without windows.

#include "studio/dashboard/dashboard_figures.h"
#include "studio/dashboard/dashboard_section.h"
#include "studio/dashboard/writing_activity_heatmap.h"
#include "studio/providers/quest_provider.h"
#include "studio/theme/theme.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace qv {
namespace {

Timestamp utc(int y, int m, int d, int h = 12, int min = 0) {
  return Timestamp::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC));
}

Task task(const char* title, const char* status, const char* priority, std::optional<Timestamp> due = std::nullopt) {
  Task t{};
  t.title = QString::fromLatin1(title);
  t.status = QString::fromLatin1(status);
  t.priority = QString::fromLatin1(priority);
  t.dueDate = due;
  return t;
}

std::vector<QString> titles(const std::vector<Task>& tasks) {
  std::vector<QString> out;
  for (const Task& t : tasks) out.push_back(t.title);
  return out;
}

AuthorWordGoal wrote(std::int64_t words, std::optional<Timestamp> at) {
  AuthorWordGoal g{};
  g.currentWordCount = words;
  g.createdAt = at;
  return g;
}

Project projectWith(int scenes, std::int64_t wordsEach) {
  Chapter chapter{};
  chapter.scenes = std::vector<Scene>{};
  for (int i = 0; i < scenes; ++i) {
    Scene s{};
    s.wordCount = wordsEach;
    chapter.scenes->push_back(s);
  }
  Draft draft{};
  draft.chapters = std::vector<Chapter>{chapter};
  Book book{};
  book.drafts = std::vector<Draft>{draft};
  Project p{};
  p.books = std::vector<Book>{book, Book{}};  // the second book has no drafts list at all
  return p;
}

TEST(DashboardFigures, LibraryTotalsWalkEveryLevelAndCountMissingListsAsEmpty) {
  const LibraryTotals none = libraryTotals({});
  EXPECT_EQ(none.projects, 0);
  EXPECT_EQ(none.words, 0);
  EXPECT_EQ(none.averagePerScene(), 0) << "no scenes: the average is 0";

  // 1,234,567 words across 1,000 scenes: 567 scenes of 1,235 and 433 of 1,233 would do; simpler: one
  // project of 999 scenes of 1,234 words and one of one scene carrying the rest.
  std::vector<Project> projects = {projectWith(999, 1234), projectWith(1, 1234567 - 999 * 1234)};
  const LibraryTotals t = libraryTotals(projects);
  EXPECT_EQ(t.projects, 2);
  EXPECT_EQ(t.books, 4);
  EXPECT_EQ(t.drafts, 2);
  EXPECT_EQ(t.chapters, 2);
  EXPECT_EQ(t.scenes, 1000);
  EXPECT_EQ(DashboardSection::_fmt(t.words), "1,234,567");
  EXPECT_EQ(DashboardSection::_fmt(t.averagePerScene()), "1,234");
}

TEST(DashboardFigures, TasksAreOrderedByPriorityThenDueDateThenTitle) {
  const QDate today(2026, 3, 5);
  const std::vector<Task> tasks = {
      task("b", "in_progress", "medium", utc(2026, 3, 6)),
      task("a", "in_progress", "high"),
      task("C", "in_progress", "high", utc(2026, 3, 5)),
      task("d", "in_progress", "low", utc(2026, 3, 4)),
      task("finished", "completed", "high", utc(2026, 3, 5)),
      task("open", "todo", "urgent", utc(2026, 3, 5, 23, 59)),
  };
  EXPECT_EQ(titles(tasksInProgress(tasks)), (std::vector<QString>{"C", "a", "b", "d"}));
  // Due today: the due date's own fields, so 23:59 UTC on the 5th is the 5th; a completed task is out,
  // an in-progress one is in both lists.
  EXPECT_EQ(titles(tasksDueToday(tasks, today)), (std::vector<QString>{"C", "open"}));
  EXPECT_EQ(dashboardTaskDotColor("high"), QColor::fromRgba(0xFF6366F1));
  EXPECT_EQ(dashboardTaskDotColor("medium"), QColor::fromRgba(0xFF6366F1));
  EXPECT_EQ(dashboardTaskDotColor("urgent"), QColor::fromRgba(0xFF6F8A7A));
}

TEST(DashboardFigures, WelcomeLineAndRecentActivityTimes) {
  EXPECT_EQ(welcomeLine(QStringLiteral("Ilse Marrow")), "Welcome back, Ilse Marrow. Here's a snapshot of your writing.");
  EXPECT_EQ(welcomeLine(QStringLiteral("   ")), "Welcome back, Author. Here's a snapshot of your writing.");
  EXPECT_EQ(welcomeLine(std::nullopt), "Welcome back, Author. Here's a snapshot of your writing.");

  const Timestamp now = utc(2026, 3, 20, 12, 0);
  const auto ago = [&](std::int64_t seconds) { return Timestamp::fromMicros(now.micros() - seconds * 1'000'000); };
  const std::pair<std::optional<Timestamp>, const char*> cases[] = {
      {std::nullopt, ""},
      {ago(59), "Just now"},
      {ago(-3600), "Just now"},  // in the future
      {ago(60), "1m ago"},
      {ago(59 * 60 + 59), "59m ago"},
      {ago(3600), "1h ago"},
      {ago(23 * 3600 + 59 * 60), "23h ago"},
      {ago(24 * 3600), "1d ago"},
      {ago(7 * 24 * 3600 - 1), "6d ago"},
      {ago(7 * 24 * 3600), "Mar 13"},
      {utc(2026, 1, 5, 23, 30), "Jan 5"},  // its own UTC fields
  };
  for (const auto& [at, text] : cases) EXPECT_EQ(recentActivityTime(at, now), QString::fromUtf8(text)) << text;
}

TEST(QuestLevel, BannerFiguresAreClampedAndSaturate) {
  struct Case {
    std::int64_t level, points, next;
    std::int64_t span, progress, remaining;
  };
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const Case cases[] = {
      {1, 0, 100, 100, 0, 100},             // an empty bar, 100 to go
      {3, 350, 600, 300, 50, 250},          // a sixth of level 3
      {2, 500, 300, 200, 200, 0},           // past the next level: full, nothing to go
      {3, 300, 250, 1, 0, 0},               // next level not above the level's start: span 1
      {1, 0, kMax, std::int64_t(1) << 30, 0, std::int64_t(1) << 30},
      {kMax, kMax, kMax, 1, 0, 0},          // 50 x L x (L - 1) saturates
      {kMin, kMin, kMin, 1, 0, 0},
      {1, kMin, kMax, std::int64_t(1) << 30, 0, std::int64_t(1) << 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.points << " " << c.next);
    const QuestLevelProgress p = questLevelProgress(c.level, c.points, c.next);
    EXPECT_EQ(p.span, c.span);
    EXPECT_EQ(p.progress, c.progress);
    EXPECT_EQ(p.remaining, c.remaining);
    EXPECT_GE(p.fraction(), 0.0);
    EXPECT_LE(p.fraction(), 1.0);
  }
  EXPECT_DOUBLE_EQ(questLevelProgress(3, 350, 600).fraction(), 1.0 / 6.0);
}

TEST(QuestLevel, EntryProgressAndDoneness) {
  QuestBoardEntry e{};
  e.quest.goalAmount = 10;
  e.quest.repeatable = 3;
  e.currentAmount = 4;
  e.completionsThisPeriod = 2;
  EXPECT_FALSE(questDone(e));
  EXPECT_DOUBLE_EQ(questEntryProgress(e), 0.4);
  e.quest.goalAmount = 0;
  EXPECT_DOUBLE_EQ(questEntryProgress(e), 0.0) << "a goal of 0 is never divided by";
  e.quest.goalAmount = -5;
  EXPECT_DOUBLE_EQ(questEntryProgress(e), 0.0);
  e.completionsThisPeriod = 3;
  EXPECT_TRUE(questDone(e));
  EXPECT_DOUBLE_EQ(questEntryProgress(e), 1.0);
}

TEST(WritingActivityGrid, DaysLevelsAndTheWindowOfTwentyWeeks) {
  const QDate thursday(2026, 3, 5);
  {
    const WritingActivityGrid empty = writingActivityGrid({}, thursday);
    EXPECT_EQ(empty.start, QDate(2026, 3, 2).addDays(-133)) << "the Monday of this week, 19 weeks back";
    EXPECT_EQ(empty.start.dayOfWeek(), 1);
    EXPECT_EQ(empty.maximum, 0);
    EXPECT_EQ(WritingActivityHeatmap::_level(empty.wordsOn(thursday), empty.maximum), 0);
    EXPECT_FALSE(empty.isFuture(19, 3));
    EXPECT_TRUE(empty.isFuture(19, 4)) << "Friday of the current week is blank";
  }
  {
    // One day of any amount is level 4; records of one day add up; 23:30 UTC counts for its own day.
    const WritingActivityGrid one = writingActivityGrid({wrote(3, utc(2026, 3, 4, 23, 30)), wrote(4, utc(2026, 3, 4, 1)),
                                                         wrote(9, std::nullopt), wrote(5, utc(2026, 3, 4)), wrote(0, {})},
                                                        thursday);
    EXPECT_EQ(one.wordsOn(QDate(2026, 3, 4)), 12);
    EXPECT_EQ(one.wordsOn(QDate(2026, 3, 5)), 0);
    EXPECT_EQ(WritingActivityHeatmap::_level(12, one.maximum), 4);
  }
  {
    // A day 30 weeks ago sets the maximum although it is not shown.
    const WritingActivityGrid hidden =
        writingActivityGrid({wrote(10000, utc(2025, 8, 7)), wrote(2000, utc(2026, 3, 3))}, thursday);
    EXPECT_EQ(hidden.maximum, 10000);
    EXPECT_EQ(WritingActivityHeatmap::_level(hidden.wordsOn(QDate(2026, 3, 3)), hidden.maximum), 1);
  }
  // Monday today: the last column holds one square; Sunday today: the last column is full.
  const WritingActivityGrid monday = writingActivityGrid({}, QDate(2026, 3, 2));
  EXPECT_FALSE(monday.isFuture(19, 0));
  for (int row = 1; row < 7; ++row) EXPECT_TRUE(monday.isFuture(19, row));
  const WritingActivityGrid sunday = writingActivityGrid({}, QDate(2026, 3, 8));
  for (int row = 0; row < 7; ++row) EXPECT_FALSE(sunday.isFuture(19, row));
  EXPECT_EQ(sunday.dayAt(19, 6), QDate(2026, 3, 8));
  // Across the clocks changing (late March and late October in Europe, March and November in the
  // US) every square is one calendar day, and every square of a row is the same weekday.
  const WritingActivityGrid spring = writingActivityGrid({wrote(7, utc(2026, 3, 29))}, QDate(2026, 4, 15));
  for (int column = 0; column < 20; ++column)
    for (int row = 0; row < 7; ++row) EXPECT_EQ(spring.dayAt(column, row).dayOfWeek(), row + 1);
  EXPECT_EQ(spring.dayAt(16, 6), QDate(2026, 3, 29));
  EXPECT_EQ(spring.wordsOn(spring.dayAt(16, 6)), 7);
}

TEST(WritingActivityGrid, LevelsColoursAndTooltips) {
  const std::pair<std::int64_t, int> levels[] = {{0, 0}, {-4, 0}, {1, 1}, {250, 1}, {251, 2}, {500, 2},
                                                 {501, 3}, {750, 3}, {751, 4}, {1000, 4}, {5000, 4}};
  for (const auto& [words, level] : levels) EXPECT_EQ(WritingActivityHeatmap::_level(words, 1000), level) << words;
  EXPECT_EQ(WritingActivityHeatmap::_level(1, 1), 4);
  EXPECT_EQ(WritingActivityHeatmap::_levelColor(Theme::classic(), 4), QColor::fromRgba(0xFF4F46E5));
  EXPECT_NEAR(WritingActivityHeatmap::_levelColor(Theme::classic(), 1).alphaF(), 0.28, 0.01);
  EXPECT_EQ(WritingActivityHeatmap::tooltipText(1, QDate(2026, 3, 5)), "1 word · Mar 5");
  EXPECT_EQ(WritingActivityHeatmap::tooltipText(1234, QDate(2026, 3, 5)), "1,234 words · Mar 5");
  EXPECT_EQ(WritingActivityHeatmap::tooltipText(0, QDate(2026, 3, 5)), "No words · Mar 5");
}

}  // namespace
}  // namespace qv
