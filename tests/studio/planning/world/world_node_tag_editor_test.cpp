/*
 * Checks the tag editor as a control that reports the list it would like and leaves its own alone.
 * A key press or a removal builds a new list and passes it to the callback; the owner decides
 * whether to take it over.
 */
#include "studio/world_building/world_node_tag_editor.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace qv::test {
namespace {

TEST(WorldNodeTagEditor, AddingTrimsSkipsExactDuplicatesAndClearsTheInput) {
  struct Case {
    const char* name;
    QStringList tags;
    QString typed;
    bool comma;  // the comma key instead of Enter
    std::optional<QStringList> reported;
    QString inputAfter;
  };
  // With the comma key "a,b" loses its comma and becomes the tag "ab", while Enter keeps it whole.
  // Input that is blank, or a comma alone, reports nothing and stays in the field; an exact
  // duplicate reports nothing but is cleared.
  const Case cases[] = {
      {"trimmed", {"lead"}, "  Brave  ", false, QStringList{"lead", "Brave"}, ""},
      {"another letter case is another tag", {"Brave"}, "brave", false, QStringList{"Brave", "brave"}, ""},
      {"an exact duplicate is not added", {"Brave"}, "Brave", false, std::nullopt, ""},
      {"blank input stays", {}, "   ", false, std::nullopt, "   "},
      {"Enter keeps commas", {}, "a,b", false, QStringList{"a,b"}, ""},
      {"the comma key drops them", {}, "a,b", true, QStringList{"ab"}, ""},
      {"a lone comma adds nothing", {"x"}, ",", true, std::nullopt, ","},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays empty unless the callback runs, so no report differs from a reported empty list.
    std::optional<QStringList> reported;
    WorldNodeTagEditor editor(c.tags, [&](const QStringList& next) { reported = next; });
    editor.input()->setText(c.typed);
    QTest::keyClick(editor.input(), c.comma ? Qt::Key_Comma : Qt::Key_Return);
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(editor.input()->text(), c.inputAfter);
    EXPECT_EQ(editor.tags(), c.tags) << "the control never changes its own list";
  }
}

TEST(WorldNodeTagEditor, RemovingDropsTheFirstMatchOnlyAndAnIgnoredReportChangesNothing) {
  std::optional<QStringList> reported;
  WorldNodeTagEditor editor({"x", "y", "x"}, [&](const QStringList& next) { reported = next; });
  editor._removeTag("x");
  EXPECT_EQ(reported, (QStringList{"y", "x"}));
  EXPECT_EQ(editor.tags(), (QStringList{"x", "y", "x"}));
  // Three chips remain, as the owner did not take over the reported list.
  EXPECT_EQ(editor.findChildren<QWidget*>("tagChip").size(), 3);
  EXPECT_EQ(editor.input()->placeholderText(), QString::fromUtf8("Add tag…"));
  EXPECT_EQ(editor.input()->width(), 110);
}

}  // namespace
}  // namespace qv::test
