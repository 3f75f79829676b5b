// The numbers a prose PDF's pages show, page by page in document order.

#include "export/pdf/pdf_page_numbering.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(PdfPageNumberingTest, RomanNumerals) {
  // Zero and negative numbers come back as plain decimal digits. The others use the subtractive
  // pairs: 1994 is m, cm, xc, iv, and 3999 is mmm, cm, xc, ix.
  const std::pair<int, const char*> cases[] = {{1994, "mcmxciv"}, {4, "iv"}, {0, "0"}, {-3, "-3"}, {1, "i"},
                                               {9, "ix"},         {14, "xiv"}, {40, "xl"}, {3999, "mmmcmxcix"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(PdfPageNumbering::romanize(n), QString::fromUtf8(text)) << n;
}

TEST(PdfPageNumberingTest, SeriesCountPagesInDocumentOrder) {
  using R = PdfPageRole;
  struct Case {
    const char* name;
    bool shown;
    bool roman;
    std::vector<R> pages;
    QStringList numbers;
  };
  // A part page shows nothing but can still use up a number: title, chapter, part, chapter gives
  // 1, a silent 2, then 3. With Roman front matter the chapters form a second series, so a part
  // page standing before the first chapter takes nothing from it and that chapter shows 1.
  const Case cases[] = {
      {"roman front matter, then digits from the first chapter page", true, true,
       {R::cover, R::title, R::frontMatter, R::frontMatter, R::chapter, R::chapter},
       {"", "", "i", "ii", "1", "2"}},
      {"a part page counts in the series it follows, without a number", true, false,
       {R::title, R::chapter, R::part, R::chapter, R::backMatter},
       {"", "1", "", "3", "4"}},
      {"a part page before the first numbered page is not counted", true, false,
       {R::title, R::part, R::chapter, R::chapter},
       {"", "", "1", "2"}},
      {"one series from the first front-matter page", true, false,
       {R::title, R::frontMatter, R::frontMatter, R::part, R::chapter},
       {"", "1", "2", "", "4"}},
      {"with two series a part page after the front matter does not delay the body's 1", true, true,
       {R::title, R::frontMatter, R::part, R::chapter, R::backMatter},
       {"", "i", "", "1", "2"}},
      {"numbers off", false, true, {R::frontMatter, R::chapter}, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own object, because the count carries over from one call of next() to
    // the following one.
    PdfPageNumbering numbering(c.shown, c.roman);
    QStringList numbers;
    // next() is called once for every page, unnumbered ones too, since a silent part page may move
    // the count.
    for (const R role : c.pages) numbers << numbering.next(role);
    EXPECT_EQ(numbers, c.numbers);
  }
}

}  // namespace
}  // namespace qv
