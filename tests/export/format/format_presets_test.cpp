// The eight built-in themes and the theme a genre suggests.

#include "export/format/format_presets.h"
#include "tests/export/format/format_spec_support.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Compares each built-in theme with a FormatSpec that names only the fields the theme changes,
// then checks how a theme is chosen by key or by genre. differingFields does the comparison and
// reports the names of the fields that differ. A key or genre that matches nothing leads to
// classicFiction, whose spec is the plain defaults.
TEST(FormatPresets, EachPresetIsTheDefaultsWithItsOwnChanges) {
  const BookFont& sans = font("liberationSans");
  const BookFont& mono = font("liberationMono");
  // Fields left out of a designated initializer keep the default values of FormatSpec, so each
  // spec below lists just what sets its theme apart. An empty one, as for classicFiction, is the
  // defaults unchanged.
  const struct {
    const char* key;
    QString label;
    QString description;
    FormatSpec spec;
  } expected[] = {
      {"classicFiction", QStringLiteral("Classic (serif)"),
       QStringLiteral("Times-like serif, centered chapter titles — timeless."), {}},
      {"modern", QStringLiteral("Modern (sans-serif)"), QStringLiteral("Helvetica-like, uppercase chapter titles — clean."),
       {.bodyFont = sans,
        .headingFont = sans,
        .chapterHeadingStyle = ChapterHeadingStyle::uppercase,
        .sceneBreakGlyph = QStringLiteral("• • •")}},
      {"elegant", QStringLiteral("Elegant"), QStringLiteral("Serif with airy, small-caps chapter headings."),
       {.chapterHeadingStyle = ChapterHeadingStyle::smallCaps,
        .chapterNumberFormat = ChapterNumberFormat::word,
        .sceneBreakStyle = SceneBreakStyle::ornament,
        .sceneBreakOrnamentKey = QStringLiteral("flourishDash")}},
      {"fantasy", QStringLiteral("Fantasy"), QStringLiteral("Serif with a drop cap and ornate scene breaks."),
       {.chapterHeadingStyle = ChapterHeadingStyle::smallCaps,
        .chapterNumberFormat = ChapterNumberFormat::word,
        .dropCapEnabled = true,
        .dropCapLines = 3,
        .firstLineSmallCapsWords = 3,
        .sceneBreakStyle = SceneBreakStyle::ornament,
        .sceneBreakOrnamentKey = QStringLiteral("flourishDash")}},
      {"romance", QStringLiteral("Romance"), QStringLiteral("Serif with a drop cap and a soft flourish break."),
       {.dropCapEnabled = true,
        .dropCapLines = 2,
        .sceneBreakStyle = SceneBreakStyle::ornament,
        .sceneBreakOrnamentKey = QStringLiteral("dots")}},
      {"thriller", QStringLiteral("Thriller"), QStringLiteral("Sans headings, tight uppercase titles, minimal breaks."),
       {.headingFont = sans, .chapterHeadingStyle = ChapterHeadingStyle::uppercase, .sceneBreakGlyph = QStringLiteral("—")}},
      {"nonfiction", QStringLiteral("Nonfiction"), QStringLiteral("Left-aligned, block paragraphs, numbered headings."),
       {.textAlign = FormatTextAlign::left,
        .firstLineIndent = false,
        .blockParagraphs = true,
        .chapterHeadingAlign = HeadingAlign::left}},
      {"manuscript", QStringLiteral("Manuscript (double-spaced)"),
       QStringLiteral("Courier-like, double-spaced — standard submission format."),
       {.bodyFont = mono,
        .headingFont = mono,
        .lineHeight = 2.0,
        .textAlign = FormatTextAlign::left,
        .sceneBreakGlyph = QStringLiteral("#")}},
  };
  const auto& all = FormatPresets::all();
  // A count that differs ends the test here, before the loop can read past the end of expected.
  ASSERT_EQ(all.size(), std::size(expected));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(expected[i].key);
    EXPECT_EQ(all[i].key, QString::fromUtf8(expected[i].key));
    EXPECT_EQ(all[i].label, expected[i].label);
    EXPECT_EQ(all[i].description, expected[i].description);
    // An empty list means equal specs; otherwise the failure prints the field names, such as
    // "lineHeight", instead of two whole specs.
    EXPECT_EQ(differingFields(all[i].spec, expected[i].spec), Fields{});
  }
  // Nonfiction sets no scene break and so shows the default glyph. Fantasy stores only the
  // ornament key "flourishDash", which has to be looked up to give its text.
  EXPECT_EQ(FormatPresets::byKey(QStringLiteral("nonfiction")).spec.sceneBreakText(), QStringLiteral("* * *"));
  EXPECT_EQ(FormatPresets::byKey(QStringLiteral("fantasy")).spec.sceneBreakText(), QStringLiteral("— · —"));
}

TEST(FormatPresets, ByKeyMatchesExactly) {
  EXPECT_EQ(FormatPresets::byKey(QStringLiteral("modern")).key, QStringLiteral("modern"));
  // Differs from "modern" only in its first letter, which is enough to miss and get the fallback
  // theme.
  EXPECT_EQ(FormatPresets::byKey(QStringLiteral("Modern")).key, QStringLiteral("classicFiction"));
  EXPECT_EQ(FormatPresets::byKey(QString()).key, QStringLiteral("classicFiction"));
}

TEST(FormatPresets, GenreSuggestsATheme) {
  // Matching ignores case and looks for words inside the genre, so "EPIC" and "Epic Fantasy" both
  // give fantasy. The word "fiction" alone decides nothing: "Science Fiction" is fantasy,
  // "Non-Fiction" is nonfiction and "Literary fiction" stays classic. Blank, null and absent
  // genres are separate cases with the same result.
  const struct {
    std::optional<QString> genre;
    const char* preset;
  } cases[] = {
      {QStringLiteral("Epic Fantasy"), "fantasy"},
      {QStringLiteral("  Sci-Fi \t"), "fantasy"},
      {QStringLiteral("Science Fiction"), "fantasy"},
      {QStringLiteral("EPIC"), "fantasy"},
      {QStringLiteral("Dark Romance"), "romance"},
      {QStringLiteral("Historical Romance"), "romance"},  // romance is asked before history
      {QStringLiteral("Crime"), "thriller"},
      {QStringLiteral("Cozy Mystery"), "thriller"},
      {QStringLiteral("Romantic suspense"), "thriller"},  // holds "suspense" but not "romance"
      {QStringLiteral("Non-Fiction"), "nonfiction"},
      {QStringLiteral("Self-help"), "nonfiction"},
      {QStringLiteral("Business"), "nonfiction"},
      {QStringLiteral("Memoir"), "nonfiction"},
      {QStringLiteral("Literary fiction"), "classicFiction"},
      {QStringLiteral("   "), "classicFiction"},
      {QString(), "classicFiction"},
      {std::nullopt, "classicFiction"},
  };
  for (const auto& c : cases) {
    // value_or gives the message a text for the case without a genre, where reading the optional
    // directly would be invalid.
    EXPECT_EQ(FormatPresets::forGenre(c.genre).key, QString::fromUtf8(c.preset)) << c.genre.value_or("(none)").toStdString();
  }
}

}  // namespace
}  // namespace qv::test
