#include "studio/components/snack_bar_host.h"

#include <gtest/gtest.h>

using qv::withoutCodeNames;

TEST(SnackBarText, LeavesNoProgramNamesInAMessage) {
  struct Case {
    const char* shown;
    const char* expected;
  };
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
