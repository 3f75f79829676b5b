// An ArgumentError that names a field and carries the offending value: what a screen shows of it.

#include "platform/core/errors.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// message() and what() give the detail when there is one and otherwise fall back to the whole
// text. text() joins the prefix, the field in brackets, the detail and the value, and leaves out
// the parts that are empty.
TEST(ArgumentError, ShowsItsMessageOrElseItsWholeText) {
  struct Case {
    ArgumentError error;
    const char* field;
    const char* value;
    const char* detail;
    const char* message;
    const char* text;
  };
  // The crop row has all the parts, so its text ends in the detail, a colon and the value, while
  // its message is the detail alone. The paperPreset row has no detail, so its message and text
  // are the same. Values are raw JSON, which is why the string keeps its quotes.
  const Case cases[] = {
      {ArgumentError::forField("crop", R"({"x":0.5})", "Crop must stay within 0..1."), "crop", R"({"x":0.5})",
       "Crop must stay within 0..1.", "Crop must stay within 0..1.",
       R"(Invalid argument (crop): Crop must stay within 0..1.: {"x":0.5})"},
      {ArgumentError::forField("paperPreset", "\"glossy\""), "paperPreset", "\"glossy\"", "",
       "Invalid argument (paperPreset): \"glossy\"", "Invalid argument (paperPreset): \"glossy\""},
      {ArgumentError::forField("spec", "", "Invalid cover measurements."), "spec", "", "Invalid cover measurements.",
       "Invalid cover measurements.", "Invalid argument (spec): Invalid cover measurements."},
      // Without a field: the plain form most callers use.
      {ArgumentError("Invalid print-cover geometry inputs."), "", "", "Invalid print-cover geometry inputs.",
       "Invalid print-cover geometry inputs.", "Invalid argument: Invalid print-cover geometry inputs."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.field(), c.field);
    EXPECT_EQ(c.error.value(), c.value);
    EXPECT_EQ(c.error.detail(), c.detail);
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.text(), c.text);
    EXPECT_STREQ(c.error.what(), c.message);
  }
}

}  // namespace
}  // namespace qv::test
