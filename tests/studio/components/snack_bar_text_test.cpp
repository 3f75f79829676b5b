/*
 * Covers the text and the width of the snack bar. Messages lose C++ names and library codes before
 * a user sees them, and the bar's width comes from the theme's scale, the window's width or the
 * caller. The width test reuses one window, so each step starts from the theme and message left by
 * the step before.
 */
#include "studio/components/snack_bar_host.h"

#include "studio/theme/theme.h"

#include <QWidget>

#include <gtest/gtest.h>

using qv::withoutCodeNames;

TEST(SnackBarText, LeavesNoProgramNamesInAMessage) {
  struct Case {
    const char* shown;
    const char* expected;
  };
  // A name in front of a readable reason is dropped and the reason kept. Where only internal text
  // would be left, as with std::bad_alloc, "an unexpected error" takes its place.
  const Case cases[] = {
      {"Error saving scene: qv::DecodeError: missing field title", "Error saving scene: missing field title"},
      {"Error loading: [json.exception.type_error.302] type must be string, but is null",
       "Error loading: type must be string, but is null"},
      {"Error loading: std::bad_alloc", "Error loading: an unexpected error"},
      {"Error creating chapter: basic_string::_M_create", "Error creating chapter: an unexpected error"},
      {"Error x: vector::_M_range_check: __n (which is 5) >= this->size() (which is 2)", "Error x: an unexpected error"},
      {"Error y: std::vector<int>::at() failed for index 3", "Error y: failed for index 3"},
      // Ordinary messages pass untouched, colons and all.
      {"Failed to update active project: server said no", "Failed to update active project: server said no"},
      {"Error saving: connection closed at 10:30", "Error saving: connection closed at 10:30"},
      {"Your session has expired. Please sign in again.", "Your session has expired. Please sign in again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(withoutCodeNames(QString::fromUtf8(c.shown)).toStdString(), c.expected);
  }
}

TEST(SnackBarHost, TheUsualWidthFollowsTheScaleOfTheWindowsTheme) {
  QWidget window;
  window.resize(1400, 600);
  window.show();
  const auto shownWidth = [&] { return qv::SnackBarHost::of(&window)->width(); };
  struct Case {
    double scale;
    int width;
  };
  // The usual width is 640 at scale 1, so 1.5 gives 960, still within the 1400 window.
  for (const Case c : {Case{1.0, 640}, Case{1.5, 960}}) {
    SCOPED_TRACE(c.scale);
    qv::Theme theme = qv::Theme::classic();
    theme.scale = c.scale;
    qv::SnackBarHost::setTheme(&window, theme);
    qv::SnackBarHost::showMessage(&window, QStringLiteral("Chapter saved"));
    EXPECT_EQ(shownWidth(), c.width);
  }
  // A message showing takes a new scale at once, and stays inside the window.
  qv::Theme large = qv::Theme::classic();
  large.scale = 3.0;
  qv::SnackBarHost::setTheme(&window, large);
  // Scale 3 would give 1920, wider than the window, so the width stops at 1400 - 32 = 1368.
  EXPECT_EQ(shownWidth(), 1400 - 32);
  // A width the caller gives is kept as it is.
  qv::SnackBarHost::showMessage(&window, QStringLiteral("Chapter saved"), qv::SnackBarHost::kDefaultDuration, {}, 500);
  // The scale is still 3 here, yet the 500 is not multiplied.
  EXPECT_EQ(shownWidth(), 500);
}
