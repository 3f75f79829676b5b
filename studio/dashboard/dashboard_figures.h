#pragma once

// The figures the dashboard shows, computed from the records alone so that they can be checked
// without a window: library and community totals, the task lists, the recent-activity time texts and
// the writing-activity grid.

#include "client/protocol/definitions/author_word_goal.h"
#include "client/protocol/definitions/discussion_post.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/task.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace qv {

struct LibraryTotals {
  std::int64_t projects = 0, books = 0, drafts = 0, chapters = 0, scenes = 0, words = 0;
  // Words per scene, truncated; 0 without scenes.
  std::int64_t averagePerScene() const { return scenes > 0 ? words / scenes : 0; }
};
LibraryTotals libraryTotals(const std::vector<Project>& projects);

struct CommunityTotals {
  std::int64_t posts = 0, comments = 0, upvotes = 0;
};
CommunityTotals communityTotals(const std::vector<DiscussionPost>& posts);

// "Welcome back, <pen name>. Here's a snapshot of your writing."; "Author" for a missing or blank name.
QString welcomeLine(const std::optional<QString>& penName);

// The tasks in progress and the open tasks due on `today` (the due date's own calendar fields), each
// list ordered by priority, then due date (dated first, earlier first), then lower-cased title.
std::vector<Task> tasksInProgress(const std::vector<Task>& tasks);
std::vector<Task> tasksDueToday(const std::vector<Task>& tasks, QDate today);
QColor dashboardTaskDotColor(const QString& priority);

// "Just now", "5m ago", "3h ago", "2d ago", then "Mar 5" from the timestamp's own fields; empty
// without a timestamp.
QString recentActivityTime(const std::optional<Timestamp>& timestamp, Timestamp now);

// The writing-activity grid: 20 week columns of 7 days, Monday on top, the current week last.
struct WritingActivityGrid {
  static constexpr int kWeeks = 20;
  QDate start;  // the Monday of the leftmost column
  QDate today;
  std::map<QDate, std::int64_t> totals;  // the whole history, by the record's UTC calendar date
  std::int64_t maximum = 0;              // over the whole history
  QDate dayAt(int column, int row) const { return start.addDays(7 * column + row); }
  bool isFuture(int column, int row) const { return dayAt(column, row) > today; }
  std::int64_t wordsOn(QDate day) const;
};
WritingActivityGrid writingActivityGrid(const std::vector<AuthorWordGoal>& history, QDate today);

}  // namespace qv
