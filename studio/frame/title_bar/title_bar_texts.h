#pragma once

// The small texts and values the title bar derives from its state: how long ago the last save was,
// how full the daily-goal ring is, and what an unread badge reads.

#include "platform/core/timestamp.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

struct AppNotification;

// "Auto-saved …" for a save at `lastSaved` seen at `now`; the age is truncated to whole units.
QString saveAgeLabel(const std::optional<Timestamp>& lastSaved, Timestamp now);

// The daily-goal ring's fill, 0..1: words over the goal; 0 without a goal of at least 1.
double dailyGoalRingValue(std::int64_t words, const std::optional<std::int64_t>& dailyWordGoal);

// The text of a red unread badge: empty (no badge) at 0 or below, the number up to 99, then "99+".
QString unreadBadgeText(std::int64_t count);

// Notifications not yet read; 0 while the list is unknown.
std::int64_t unreadNotificationCount(const std::vector<AppNotification>* notifications);

// The caching marker's tooltip and ring value (nothing for an indeterminate ring).
QString cachingTooltip(int done, int total);
std::optional<double> cachingProgress(int done, int total);

}  // namespace qv
