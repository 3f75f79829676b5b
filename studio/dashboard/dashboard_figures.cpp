/*
 * Computes the dashboard's numbers, task lists and texts from plain records. Nothing here reads a
 * clock or a provider: the caller passes today or now, so equal input gives equal output.
 */
#include "studio/dashboard/dashboard_figures.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace qv {

namespace {

// Lets the nested loops treat a missing list as an empty one. The empty list is static because a
// reference to it is returned.
template <class T>
const std::vector<T>& listOr(const std::optional<std::vector<T>>& list) {
  static const std::vector<T> empty;
  return list ? *list : empty;
}

// An unknown priority ranks with the low ones.
int priorityRank(const QString& priority) {
  if (priority == u"high") return 0;
  if (priority == u"medium") return 1;
  return 2;
}

bool taskBefore(const Task& a, const Task& b) {
  const int ra = priorityRank(a.priority), rb = priorityRank(b.priority);
  if (ra != rb) return ra < rb;
  // Past this line both tasks have a due date or neither has, so the next line may read b's date
  // after testing only a's.
  if (a.dueDate.has_value() != b.dueDate.has_value()) return a.dueDate.has_value();
  if (a.dueDate && *a.dueDate != *b.dueDate) return *a.dueDate < *b.dueDate;
  return a.title.toLower() < b.title.toLower();
}

std::vector<Task> sortedTasks(std::vector<Task> tasks) {
  // Tasks that compare equal keep the order they were delivered in.
  std::stable_sort(tasks.begin(), tasks.end(), taskBefore);
  return tasks;
}

QDate utcDate(Timestamp t) { return t.toDateTime().toUTC().date(); }

}  // namespace

LibraryTotals libraryTotals(const std::vector<Project>& projects) {
  LibraryTotals t;
  t.projects = std::int64_t(projects.size());
  for (const Project& project : projects) {
    for (const Book& book : listOr(project.books)) {
      ++t.books;
      for (const Draft& draft : listOr(book.drafts)) {
        ++t.drafts;
        for (const Chapter& chapter : listOr(draft.chapters)) {
          ++t.chapters;
          for (const Scene& scene : listOr(chapter.scenes)) {
            ++t.scenes;
            t.words += scene.wordCount;
          }
        }
      }
    }
  }
  return t;
}

CommunityTotals communityTotals(const std::vector<DiscussionPost>& posts) {
  CommunityTotals t;
  t.posts = std::int64_t(posts.size());
  for (const DiscussionPost& post : posts) {
    t.comments += post.commentCount;
    t.upvotes += post.upvotes;
  }
  return t;
}

QString welcomeLine(const std::optional<QString>& penName) {
  const QString name = penName && !penName->trimmed().isEmpty() ? *penName : QStringLiteral("Author");
  return QStringLiteral("Welcome back, ") + name + QStringLiteral(". Here's a snapshot of your writing.");
}

std::vector<Task> tasksInProgress(const std::vector<Task>& tasks) {
  std::vector<Task> out;
  std::copy_if(tasks.begin(), tasks.end(), std::back_inserter(out), [](const Task& t) { return t.status == u"in_progress"; });
  return sortedTasks(std::move(out));
}

std::vector<Task> tasksDueToday(const std::vector<Task>& tasks, QDate today) {
  std::vector<Task> out;
  // Only completed tasks are left out, so a task in progress that is due today appears in both
  // lists.
  std::copy_if(tasks.begin(), tasks.end(), std::back_inserter(out), [today](const Task& t) {
    return t.status != u"completed" && t.dueDate && utcDate(*t.dueDate) == today;
  });
  return sortedTasks(std::move(out));
}

QColor dashboardTaskDotColor(const QString& priority) {
  // High and medium share one colour; the rest get the other.
  return QColor::fromRgba(priorityRank(priority) < 2 ? 0xFF6366F1 : 0xFF6F8A7A);
}

// Each step divides and drops the remainder: 125 minutes are 2 hours, "2h ago", and 50 hours are 2
// days. A timestamp later than now gives a negative number and reads "Just now".
QString recentActivityTime(const std::optional<Timestamp>& timestamp, Timestamp now) {
  if (!timestamp) return {};
  const std::int64_t minutes = (now.micros() - timestamp->micros()) / 60'000'000;
  if (minutes < 1) return QStringLiteral("Just now");
  if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
  const std::int64_t hours = minutes / 60;
  if (hours < 24) return QString::number(hours) + QStringLiteral("h ago");
  const std::int64_t days = hours / 24;
  if (days < 7) return QString::number(days) + QStringLiteral("d ago");
  return QLocale::c().toString(utcDate(*timestamp), QStringLiteral("MMM d"));
}

std::int64_t WritingActivityGrid::wordsOn(QDate day) const {
  const auto found = totals.find(day);
  return found == totals.end() ? 0 : found->second;
}

WritingActivityGrid writingActivityGrid(const std::vector<AuthorWordGoal>& history, QDate today) {
  WritingActivityGrid grid;
  grid.today = today;
  // Calendar arithmetic on dates, never on times, so a change of daylight-saving time moves nothing.
  grid.start = today.addDays(-(today.dayOfWeek() - 1)).addDays(-7 * (WritingActivityGrid::kWeeks - 1));
  for (const AuthorWordGoal& record : history) {
    if (!record.createdAt) continue;
    // Several records of one day add up; a record without a word count adds 0 but still creates
    // its day.
    grid.totals[utcDate(*record.createdAt)] += record.currentWordCount.value_or(0);
  }
  for (const auto& [day, words] : grid.totals) grid.maximum = std::max(grid.maximum, words);
  return grid;
}

}  // namespace qv
