/*
 * Turns plain numbers and timestamps into the title bar's short labels and ring values, without
 * keeping any state.
 */
#include "studio/frame/title_bar/title_bar_texts.h"

#include "client/protocol/definitions/app_notification.h"

#include <algorithm>

namespace qv {

QString saveAgeLabel(const std::optional<Timestamp>& lastSaved, Timestamp now) {
  if (!lastSaved) return QStringLiteral("Auto-saved");
  const std::int64_t seconds = (now.micros() - lastSaved->micros()) / 1'000'000;
  // A save time later than `now` gives a negative age and also ends up here.
  if (seconds < 60) return QStringLiteral("Auto-saved just now");
  // Each unit is cut, not rounded, from the one before: 7,199 s are 119 min and read as 1 hr, and
  // 47 hr read as 1 day.
  const std::int64_t minutes = seconds / 60;
  if (minutes < 2) return QStringLiteral("Auto-saved 1 min ago");
  if (minutes < 60) return QStringLiteral("Auto-saved %1 min ago").arg(minutes);
  const std::int64_t hours = minutes / 60;
  if (hours < 2) return QStringLiteral("Auto-saved 1 hr ago");
  if (hours < 24) return QStringLiteral("Auto-saved %1 hr ago").arg(hours);
  const std::int64_t days = hours / 24;
  if (days < 2) return QStringLiteral("Auto-saved 1 day ago");
  return QStringLiteral("Auto-saved %1 days ago").arg(days);
}

double dailyGoalRingValue(std::int64_t words, const std::optional<std::int64_t>& dailyWordGoal) {
  // Refusing goals below 1 also keeps the division from meeting zero.
  if (!dailyWordGoal || *dailyWordGoal < 1) return 0.0;
  // 250 words of 1,000 give 0.25; 1,500 are held at a full ring.
  return std::clamp(double(words) / double(*dailyWordGoal), 0.0, 1.0);
}

QString unreadBadgeText(std::int64_t count) {
  if (count <= 0) return {};
  if (count >= 100) return QStringLiteral("99+");
  return QString::number(count);
}

std::int64_t unreadNotificationCount(const std::vector<AppNotification>* notifications) {
  if (!notifications) return 0;
  return std::count_if(notifications->begin(), notifications->end(),
                       [](const AppNotification& n) { return !n.isRead; });
}

QString cachingTooltip(int done, int total) {
  return QStringLiteral("Caching offline content (%1/%2 scenes)").arg(done).arg(total);
}

std::optional<double> cachingProgress(int done, int total) {
  // Without a total there is no share to show, and no division by zero.
  if (total < 1) return std::nullopt;
  return std::clamp(double(done) / double(total), 0.0, 1.0);
}

}  // namespace qv
