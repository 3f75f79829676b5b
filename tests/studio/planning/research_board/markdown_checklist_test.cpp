/*
 * Checks the text side of Markdown checklists, with no widget involved: each case passes a string
 * and compares the string, cursor or offsets that come back. A checkbox can be flipped in two
 * ways. toggleChecklistLine takes a line index, while markdownTaskMarks lists offsets into the
 * text and toggleTaskMarkAt takes one of those. For a target that is no task, the cases expect the
 * text back unchanged.
 */
#include "studio/components/markdown/markdown_checklist.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The index counts lines from 0. Rows whose expected text equals the input pin the refusals, among
// them a plus marker, which the offset way below does accept.
TEST(MarkdownChecklist, ToggleFlipsOnlyRealTaskLines) {
  const struct {
    const char* text;
    int index;
    const char* expected;
  } cases[] = {
      {"  * [X] Ask the keeper", 0, "  * [ ] Ask the keeper"},
      {"intro\n- [ ] Check the tide", 1, "intro\n- [x] Check the tide"},
      {"- [x] done", 0, "- [ ] done"},
      {"- [] empty brackets", 0, "- [] empty brackets"},
      {"+ [ ] plus marker", 0, "+ [ ] plus marker"},
      {"- [ ] only line", 1, "- [ ] only line"},
      {"- [ ] only line", -1, "- [ ] only line"},
      {"-[ ] no blank after the marker", 0, "-[ ] no blank after the marker"},
      // A no-break space counts as white space, and a Windows line end stays where it was.
      {"\u00A0- [ ] indented\r\nnext", 0, "\u00A0- [x] indented\r\nnext"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toggleChecklistLine(QString::fromUtf8(c.text), c.index), QString::fromUtf8(c.expected)) << c.text;
  }
}

TEST(MarkdownChecklist, FormattingCommandsPlaceTheCursor) {
  const struct {
    const char* name;
    MarkdownEdit edit;
    const char* text;
    // The cursor ends where typing should go on: between an empty pair of markers (1 + 2 = 3),
    // after the closing marker of a range, or moved along by a line prefix. For the checklist row
    // that is 9 + 6 = 15. A position of -1 counts as the end of the text.
    int cursor;
  } cases[] = {
      {"bold at a cursor", wrapMarkdownSelection("ab", 1, 1, "**", "**"), "a****b", 3},
      {"bold without a selection", wrapMarkdownSelection("ab", -1, -1, "**", "**"), "ab****", 4},
      {"italic around a range", wrapMarkdownSelection("one two", 4, 7, "_", "_"), "one _two_", 9},
      {"checklist mid-line", prefixMarkdownLine("first\nsecond", 9, 9, "- [ ] "), "first\n- [ ] second", 15},
      {"checklist in an empty text", prefixMarkdownLine("", 0, 0, "- [ ] "), "- [ ] ", 6},
      {"heading at the start", prefixMarkdownLine("Title\nbody", 0, 0, "## "), "## Title\nbody", 3},
      {"twice gives it twice", prefixMarkdownLine("- x", 0, 0, "- "), "- - x", 2},
      {"no selection: the last line", prefixMarkdownLine("a\nb", -1, -1, "- "), "a\n- b", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.edit.text, QString::fromUtf8(c.text)) << c.name;
    EXPECT_EQ(c.edit.cursor, c.cursor) << c.name;
  }
}

// Each rendered checkbox flips its own mark, also where counting task-like lines would pick
// another line.
TEST(MarkdownChecklist, CheckboxesMapToTheirOwnMarks) {
  const QString text = QStringLiteral(
      "```\n- [ ] inside code\n```\n"
      "+ [ ] plus item\n"
      "1. [x] numbered\n"
      "> - [ ] quoted\n"
      "- [ ] plain ✓ after a wide character\n");
  const std::vector<qsizetype> marks = markdownTaskMarks(text);
  ASSERT_EQ(marks.size(), 4u);
  const QStringList after = {
      "```\n- [ ] inside code\n```\n+ [x] plus item\n1. [x] numbered\n> - [ ] quoted\n- [ ] plain ✓ after a wide character\n",
      "```\n- [ ] inside code\n```\n+ [ ] plus item\n1. [ ] numbered\n> - [ ] quoted\n- [ ] plain ✓ after a wide character\n",
      "```\n- [ ] inside code\n```\n+ [ ] plus item\n1. [x] numbered\n> - [x] quoted\n- [ ] plain ✓ after a wide character\n",
      "```\n- [ ] inside code\n```\n+ [ ] plus item\n1. [x] numbered\n> - [ ] quoted\n- [x] plain ✓ after a wide character\n",
  };
  // Each flip starts from the original text, so row k differs from it in mark k alone.
  for (std::size_t k = 0; k < marks.size(); ++k) EXPECT_EQ(toggleTaskMarkAt(text, marks[k]), after[qsizetype(k)]) << k;
  EXPECT_EQ(toggleTaskMarkAt(text, 0), text);  // not a mark
  EXPECT_EQ(toggleTaskMarkAt(text, text.size()), text);
}

TEST(MarkdownChecklist, MarksAfterCharactersOfEveryUtf8LengthLandOnTheirBrackets) {
  // One, two, three and four bytes of UTF-8 (the last two UTF-16 units) before each of the marks.
  const QString text = QStringLiteral("- [ ] a\n- [x] é\n- [ ] ✓✓\n- [X] 😀😀 tail\n- [ ] end\n");
  const std::vector<qsizetype> marks = markdownTaskMarks(text);
  ASSERT_EQ(marks.size(), 5u);
  for (const qsizetype mark : marks) {
    // Guards the reads at mark - 1 below.
    ASSERT_GT(mark, 0);
    EXPECT_EQ(text.mid(mark - 1, 3).front(), u'[');
    EXPECT_EQ(text.at(mark + 1), u']');
  }
  // The mark is the fourth character of its line, so four places back is the previous line's end.
  // Offsets counted in UTF-8 bytes would miss it.
  EXPECT_EQ(text.at(marks[4] - 4), u'\n');
}

TEST(MarkdownChecklist, TextsWithoutTasksHaveNoMarks) {
  EXPECT_TRUE(markdownTaskMarks(QString()).empty());
  // Four blanks of indent make a code block and backticks make inline code, so neither is a task.
  EXPECT_TRUE(markdownTaskMarks(QStringLiteral("    - [ ] indented code\n\n`- [ ]`")).empty());
}

}  // namespace
}  // namespace qv
