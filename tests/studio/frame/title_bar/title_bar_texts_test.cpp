/*
 * Checks the helpers that turn plain values into the title bar's texts and fractions: the save
 * label, the goal ring, the unread badge and the caching marker. The current time is passed in, so
 * no widget, server or clock takes part.
 */
#include "studio/frame/title_bar/title_bar_texts.h"

#include "client/protocol/definitions/app_notification.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(SaveAgeLabel, MovesThroughItsThresholds) {
  const Timestamp now = Timestamp::fromMillis(1'700'000'000'000);
  struct Case {
    std::int64_t ageSeconds;
    const char* label;
  };
  // Ages round down at each unit: 119 s is still 1 min and 47 h still 1 day. A negative age is a
  // save stamped after `now` and reads as just now.
  const Case cases[] = {
      {0, "Auto-saved just now"},       {59, "Auto-saved just now"},     {60, "Auto-saved 1 min ago"},
      {119, "Auto-saved 1 min ago"},    {120, "Auto-saved 2 min ago"},   {59 * 60 + 59, "Auto-saved 59 min ago"},
      {60 * 60, "Auto-saved 1 hr ago"}, {119 * 60, "Auto-saved 1 hr ago"}, {120 * 60, "Auto-saved 2 hr ago"},
      {23 * 3600 + 3599, "Auto-saved 23 hr ago"}, {24 * 3600, "Auto-saved 1 day ago"},
      {47 * 3600, "Auto-saved 1 day ago"}, {7008 * 3600LL, "Auto-saved 292 days ago"},
      {-30, "Auto-saved just now"},     {-3600, "Auto-saved just now"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ageSeconds);
    const Timestamp saved = Timestamp::fromMicros(now.micros() - c.ageSeconds * 1'000'000);
    EXPECT_EQ(saveAgeLabel(saved, now), QString::fromUtf8(c.label));
  }
  EXPECT_EQ(saveAgeLabel(std::nullopt, now), QStringLiteral("Auto-saved"));
}

TEST(SaveAgeLabel, TruncatesPartialSeconds) {
  const Timestamp now = Timestamp::fromMillis(1'700'000'000'000);
  // 59,999,999 microseconds rounded to the nearest second would be 60 and read as 1 min ago.
  EXPECT_EQ(saveAgeLabel(Timestamp::fromMicros(now.micros() - 59'999'999), now), QStringLiteral("Auto-saved just now"));
}

TEST(DailyGoalRing, FillsTowardsTheGoal) {
  struct Case {
    std::int64_t words;
    std::optional<std::int64_t> goal;
    double value;
  };
  // A missing, zero or negative goal gives 0 rather than a division by it; 5000 of 1000 words
  // stops at 1.
  const Case cases[] = {{500, std::nullopt, 0.0}, {500, 0, 0.0}, {500, -5, 0.0}, {250, 1000, 0.25},
                        {5000, 1000, 1.0},        {0, 1000, 0.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(dailyGoalRingValue(c.words, c.goal), c.value);
}

TEST(UnreadBadge, ReadsTheCountUpTo99) {
  struct Case {
    std::int64_t count;
    const char* text;
  };
  const Case cases[] = {{0, ""}, {-1, ""}, {1, "1"}, {7, "7"}, {99, "99"}, {100, "99+"}, {12345, "99+"}};
  for (const auto& c : cases) EXPECT_EQ(unreadBadgeText(c.count), QString::fromLatin1(c.text)) << c.count;
}

TEST(UnreadBadge, CountsOnlyUnreadNotifications) {
  // New entries start unread, so marking one of three leaves 2.
  std::vector<AppNotification> list(3);
  list[1].isRead = true;
  EXPECT_EQ(unreadNotificationCount(&list), 2);
  EXPECT_EQ(unreadNotificationCount(nullptr), 0);
}

TEST(CachingMarker, IsIndeterminateWithoutATotal) {
  // Without a total there is no fraction to give, so the result is empty rather than 0.
  EXPECT_FALSE(cachingProgress(0, 0).has_value());
  EXPECT_DOUBLE_EQ(*cachingProgress(3, 12), 0.25);
  EXPECT_EQ(cachingTooltip(3, 12), QStringLiteral("Caching offline content (3/12 scenes)"));
}
