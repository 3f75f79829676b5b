/*
 * Checks how title page data is read from stored JSON text and written back. Reading answers bad
 * input with the empty page instead of an error and keeps blanks as stored; writing trims, leaves
 * out what is then empty, and fixes the key order. So a page that is read and written again may
 * differ from the stored text.
 */
#include "export/screenplay/screenplay_title_page_data.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Page = ScreenplayTitlePageData;
using Map = std::vector<std::pair<QString, QString>>;

TEST(ScreenplayTitlePageData, ReadingNeverFailsAndRefusesTheWholePageOnAWrongValue) {
  struct Case {
    const char* name;
    std::optional<QString> stored;
    Page expected;
  };
  // One value of the wrong type among the five known keys discards the good ones too: a list as
  // contact loses the title "Ferry". A null counts as not given, and a number under an unknown key
  // such as "extra" does no harm.
  const Case cases[] = {
      {"no text", std::nullopt, Page::empty},
      {"empty text", QString(), Page::empty},
      {"not JSON", QStringLiteral("title: Ferry"), Page::empty},
      {"a list", QStringLiteral(R"(["Ferry"])"), Page::empty},
      {"a string", QStringLiteral(R"("Ferry")"), Page::empty},
      {"a number title", QStringLiteral(R"({"title": 7, "credit": "Ada Quill"})"), Page::empty},
      {"a list among the five", QStringLiteral(R"({"title": "Ferry", "contact": ["x"]})"), Page::empty},
      {"a boolean among the five", QStringLiteral(R"({"revisionLabel": true})"), Page::empty},
      {"null title, one-letter credit", QStringLiteral(R"({"title": null, "credit": "Q"})"),
       Page{std::nullopt, QStringLiteral("Q")}},
      {"blanks kept, other keys ignored",
       QStringLiteral(R"({"draftDate": " 3 May ", "extra": 5, "title": "  Ferry  "})"),
       Page{QStringLiteral("  Ferry  "), std::nullopt, std::nullopt, QStringLiteral(" 3 May ")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Page::fromJson(c.stored), c.expected);
  }
}

TEST(ScreenplayTitlePageData, WritesTrimmedValuesInTableOrderAndLeavesEmptyOnesOut) {
  // The values are positional: title, credit, contact, draft date, revision label. The blank
  // credit and the empty draft date are left out.
  const Page page{QStringLiteral("  Ferry  "), QStringLiteral("   "), QStringLiteral("ada@quill.test\n"),
                  QString(), QStringLiteral("Blue")};
  EXPECT_EQ(page.toJson(), (Map{{"title", "Ferry"}, {"contact", "ada@quill.test"}, {"revisionLabel", "Blue"}}));
  EXPECT_EQ(page.toJsonText(), QStringLiteral(R"({"title":"Ferry","contact":"ada@quill.test","revisionLabel":"Blue"})"));

  // Stored in another order with an unknown key: the round trip drops the key and restores the order.
  const Page read = Page::fromJson(QStringLiteral(
      R"({"revisionLabel": "Pink", "mood": "grey", "draftDate": "May", "credit": "Ada Quill", "title": "Ferry"})"));
  EXPECT_EQ(read.toJson(),
            (Map{{"title", "Ferry"}, {"credit", "Ada Quill"}, {"draftDate", "May"}, {"revisionLabel", "Pink"}}));

  // A null string, blanks, a tab and an absent value all count as empty. With nothing to write
  // there is no text at all, not "{}", and reading no text gives the empty page again.
  const Page blank{QString(), QStringLiteral(" "), std::nullopt, QStringLiteral("\t"), QString()};
  EXPECT_TRUE(blank.toJson().empty());
  EXPECT_EQ(blank.toJsonText(), std::nullopt);
  EXPECT_EQ(Page::empty.toJsonText(), std::nullopt);
}

TEST(ScreenplayTitlePageData, KeepsTheOtherEntriesOfAnImportedPageInOrder) {
  Page page{QStringLiteral("Ferry")};
  page.otherFields = {{" Notes ", " second pass "}, {"Copyright", "  "}, {"Source", "a tale"}};
  const std::optional<QString> text = page.toJsonText();
  EXPECT_EQ(text, QStringLiteral(R"({"title":"Ferry","otherFields":[["Notes","second pass"],["Source","a tale"]]})"));
  const Page read = Page::fromJson(text);
  EXPECT_EQ(read.title, QStringLiteral("Ferry"));
  EXPECT_EQ(read.otherFields, (Map{{"Notes", "second pass"}, {"Source", "a tale"}}));

  // Only other entries: still a page to store. A damaged list leaves out what it cannot read.
  Page onlyOther;
  onlyOther.otherFields = {{"Notes", "x"}};
  EXPECT_TRUE(onlyOther.toJsonText().has_value());
  // "Notes" has no value and 7 is no pair, so both are skipped while the sound pair stays.
  EXPECT_EQ(Page::fromJson(QStringLiteral(R"({"title":"Ferry","otherFields":[["Notes"],7,["Source","a tale"]]})")).otherFields,
            (Map{{"Source", "a tale"}}));
  // Unlike a wrong value among the five known keys, a wrong type here costs only the other
  // entries; the title survives.
  EXPECT_EQ(Page::fromJson(QStringLiteral(R"({"title":"Ferry","otherFields":"x"})")).title, QStringLiteral("Ferry"));
}

}  // namespace
}  // namespace qv
