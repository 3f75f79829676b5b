// The plain text of text blocks: Delta inserts joined, anything that is not a Delta kept as typed.

#include "export/fixed_layout/plain_delta.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Only a JSON array is read as a Delta; an object, a number or a quoted JSON text comes back as
// typed. An array without usable inserts gives empty text, not its own source.
TEST(PlainDelta, JoinsTextInsertsAndKeepsTextThatIsNotADelta) {
  // White space is cut after joining, and only at the end: "  Mira ", "hums" and " softly \n\t\n"
  // become "  Mira hums softly", with the leading spaces kept. Text that is not a Delta keeps its
  // trailing spaces too.
  const struct {
    const char* name;
    const char* text;
    const char* plain;
  } cases[] = {
      {"empty delta", "[]", ""},
      {"one line and the final newline", R"([{"insert":"The owl wakes.\n"}])", "The owl wakes."},
      {"inserts joined in order, leading space kept, trailing white space cut",
       R"([{"insert":"  Mira "},{"insert":"hums","attributes":{"bold":true}},{"insert":" softly \n\t\n"}])",
       "  Mira hums softly"},
      {"an embed adds nothing",
       R"([{"insert":"Before "},{"insert":{"image":"moon.png"}},{"insert":"after\n"}])", "Before after"},
      {"entries that are not objects and inserts that are not text are skipped",
       R"([7,"loose",null,{"retain":3},{"insert":5},{"insert":"kept"}])", "kept"},
      {"only white space", R"([{"insert":" \n \n"}])", ""},
      {"a non-breaking space at the end is white space too", "[{\"insert\":\"Tide\\u00a0\\n\"}]", "Tide"},
      {"a sentence typed directly, trailing spaces kept", "Pip found a shell.  ", "Pip found a shell.  "},
      {"empty text", "", ""},
      {"an object is returned unchanged", R"({"insert":"x"})", R"({"insert":"x"})"},
      {"a number is returned unchanged", "42", "42"},
      {"a JSON text is returned unchanged, quotes and all", R"("quoted ")", R"("quoted ")"},
  };
  for (const auto& c : cases) {
    // Both sides are decoded from UTF-8, and the case name is printed so that one failure does not
    // hide which row broke.
    EXPECT_EQ(plainDelta(QString::fromUtf8(c.text)), QString::fromUtf8(c.plain)) << c.name;
  }
}

}  // namespace
}  // namespace qv::test
