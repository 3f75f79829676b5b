// FormatSpec: its defaults, copyWith, a saved theme turned into a spec, scene-break text
// and the trim sizes.

#include "client/protocol/definitions/book_format.h"
#include "export/format/format_presets.h"
#include "export/format/format_spec.h"
#include "tests/export/format/format_spec_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv::test {
namespace {

// Covers FormatSpec from its defaults to the values derived from it. A spec is built from
// defaults, by copyWith, or from a saved BookFormat, whose texts become enumerators and fonts, and
// the results are compared through differingFields so that a failure names the fields. The later
// tests check the scene-break text a spec yields, the trim sizes and the enumeration helpers that
// turn members into names and back. Saved texts that match nothing fall back to a default instead
// of failing.
TEST(FormatSpec, DefaultsAreTheClassicThemeAndTheDefaultsOfASavedTheme) {
  // Every field is written out, even where it equals the default, so that changing a default in
  // FormatSpec fails here instead of altering both sides of the comparison.
  const FormatSpec expected{.bodyFont = font("liberationSerif"),
                            .headingFont = font("liberationSerif"),
                            .baseFontSizePt = 12,
                            .lineHeight = 1.5,
                            .textAlign = FormatTextAlign::justify,
                            .firstLineIndent = true,
                            .blockParagraphs = false,
                            .chapterHeadingStyle = ChapterHeadingStyle::plain,
                            .chapterHeadingAlign = HeadingAlign::center,
                            .chapterNumberFormat = ChapterNumberFormat::numeric,
                            .chapterStartsRecto = false,
                            .dropCapEnabled = false,
                            .dropCapLines = 3,
                            .dropCapFont = std::nullopt,
                            .firstLineSmallCapsWords = 0,
                            .sceneBreakStyle = SceneBreakStyle::glyph,
                            .sceneBreakGlyph = QStringLiteral("* * *"),
                            .sceneBreakOrnamentKey = std::nullopt,
                            .sceneBreakCustomImagePath = std::nullopt,
                            .trimSize = TrimSize::letter,
                            .marginTopPt = 72,
                            .marginBottomPt = 72,
                            .marginInsidePt = 72,
                            .marginOutsidePt = 72,
                            .mirrorMargins = false,
                            .runningHeaderEnabled = false,
                            .runningHeaderContent = RunningHeaderContent::authorTitle,
                            .pageNumbersEnabled = true,
                            .pageNumberPosition = PageNumberPosition::footerCenter,
                            .frontMatterRomanNumerals = false,
                            .backgroundImagePath = std::nullopt};
  EXPECT_EQ(differingFields(FormatSpec{}, expected), Fields{});
  // Ties three sources of defaults together: the spec itself, the classic theme and an untouched
  // saved theme. Changing a default in one of them means changing it in the others.
  EXPECT_EQ(differingFields(FormatPresets::byKey(QStringLiteral("classicFiction")).spec, FormatSpec{}), Fields{});
  // A saved theme that sets nothing has the record's own defaults, which give the same spec.
  EXPECT_EQ(differingFields(FormatSpec::fromBookFormat(BookFormat{}), FormatSpec{}), Fields{});
}

TEST(FormatSpec, CopyWithReplacesOnlyTheFieldsItIsGivenAndCannotClearAnOptional) {
  // Both optional fields start out set, so a copy that lost them would show up as a difference.
  const FormatSpec base{.dropCapFont = font("lora"), .sceneBreakOrnamentKey = QStringLiteral("leaf")};
  EXPECT_EQ(differingFields(base.copyWith({}), base), Fields{});

  const FormatSpec changed = base.copyWith({.lineHeight = 2.0, .trimSize = TrimSize::s6x9});
  // differingFields lists names in its own field order, not in the order of the changes, so
  // lineHeight has to come before trimSize here.
  EXPECT_EQ(differingFields(changed, base), (Fields{"lineHeight", "trimSize"}));
  EXPECT_EQ(changed.lineHeight, 2.0);
  EXPECT_EQ(changed.trimSize, TrimSize::s6x9);

  // An absent change keeps the value: an optional field stays set.
  const FormatSpec kept = base.copyWith({.dropCapFont = std::nullopt, .sceneBreakOrnamentKey = std::nullopt});
  // For copyWith, nullopt means "not given". Passing it therefore leaves lora and leaf in place,
  // and a caller cannot use copyWith to switch a drop cap font off.
  EXPECT_EQ(kept.dropCapFont, font("lora"));
  EXPECT_EQ(kept.sceneBreakOrnamentKey, QStringLiteral("leaf"));

  // One change replaces an optional that is set and the other fills one that is empty. The
  // ornament key is not named and must stay out of the list of differences.
  const FormatSpec every = base.copyWith({.dropCapFont = font("cardo"), .backgroundImagePath = QStringLiteral("bg.png")});
  EXPECT_EQ(differingFields(every, base), (Fields{"dropCapFont", "backgroundImagePath"}));
}

TEST(FormatSpec, SavedThemesMatchTextsExactlyAndFallBackOtherwise) {
  // Each case changes a default BookFormat through its function and names only the spec fields
  // expected to leave their defaults. An empty expected spec thus means that the saved value fell
  // back. Drop cap lines are held between 2 and 4: 1 becomes 2, 3 stays and 7 becomes 4.
  const struct {
    const char* name;
    std::function<void(BookFormat&)> saved;
    FormatSpec expected;
  } cases[] = {
      {"drop cap lines 1 rises to 2", [](BookFormat& f) { f.dropCapLines = 1; }, {.dropCapLines = 2}},
      {"drop cap lines 3 stays", [](BookFormat& f) { f.dropCapLines = 3; }, {.dropCapLines = 3}},
      {"drop cap lines 7 falls to 4", [](BookFormat& f) { f.dropCapLines = 7; }, {.dropCapLines = 4}},
      {"\"Left\" is not left", [](BookFormat& f) { f.textAlign = QStringLiteral("Left"); }, {}},
      {"\"left\" is left", [](BookFormat& f) { f.textAlign = QStringLiteral("left"); },
       {.textAlign = FormatTextAlign::left}},
      {"\"A4\" is letter", [](BookFormat& f) { f.trimSize = QStringLiteral("A4"); }, {}},
      {"\"b5\" is letter", [](BookFormat& f) { f.trimSize = QStringLiteral("b5"); }, {}},
      {"\"5.5x8.5\"", [](BookFormat& f) { f.trimSize = QStringLiteral("5.5x8.5"); }, {.trimSize = TrimSize::s55x85}},
      {"empty glyph is the asterisks", [](BookFormat& f) { f.sceneBreakGlyph = QString(); }, {}},
      {"a glyph of its own stays", [](BookFormat& f) { f.sceneBreakGlyph = QStringLiteral("~"); },
       {.sceneBreakGlyph = QStringLiteral("~")}},
      {"unknown drop cap font is the default font, not none",
       [](BookFormat& f) { f.dropCapFontKey = QStringLiteral("comicSans"); }, {.dropCapFont = font("liberationSerif")}},
      {"known drop cap font", [](BookFormat& f) { f.dropCapFontKey = QStringLiteral("cardo"); },
       {.dropCapFont = font("cardo")}},
      {"unknown body and heading fonts", [](BookFormat& f) {
         // "Lora" is not the key "lora", so the body font falls back to the default serif, while
         // the valid heading key still takes effect. That is why the expected spec names only the
         // heading font.
         f.bodyFontKey = QStringLiteral("Lora");
         f.headingFontKey = QStringLiteral("spectral");
       },
       {.headingFont = font("spectral")}},
      {"every text choice", [](BookFormat& f) {
         // Each value here differs from the field's default, so a text that was not recognized
         // would show up as a difference.
         f.chapterHeadingStyle = QStringLiteral("smallCaps");
         f.chapterHeadingAlign = QStringLiteral("right");
         f.chapterNumberFormat = QStringLiteral("roman");
         f.sceneBreakStyle = QStringLiteral("custom");
         f.runningHeaderContent = QStringLiteral("none");
         f.pageNumberPosition = QStringLiteral("footerOuter");
       },
       {.chapterHeadingStyle = ChapterHeadingStyle::smallCaps,
        .chapterHeadingAlign = HeadingAlign::right,
        .chapterNumberFormat = ChapterNumberFormat::roman,
        .sceneBreakStyle = SceneBreakStyle::custom,
        .runningHeaderContent = RunningHeaderContent::none,
        .pageNumberPosition = PageNumberPosition::footerOuter}},
      {"texts of another case fall back", [](BookFormat& f) {
         // Several of these differ only in case from texts accepted in the case above, such as
         // "smallcaps" and "footerouter". Each field falls back on its own default, so the whole
         // spec equals the defaults.
         f.chapterHeadingStyle = QStringLiteral("smallcaps");
         f.chapterHeadingAlign = QStringLiteral("Right");
         f.chapterNumberFormat = QStringLiteral("Roman");
         f.sceneBreakStyle = QStringLiteral("Ornament");
         f.runningHeaderContent = QStringLiteral("Chapter");
         f.pageNumberPosition = QStringLiteral("footerouter");
       },
       {}},
      {"numbers copied without checks", [](BookFormat& f) {
         // Unlike the drop cap lines, these numbers are not held to a range, so negative and zero
         // sizes pass through. Code that uses a spec cannot assume they are sensible.
         f.baseFontSizePt = -3;
         f.lineHeight = 0;
         // Too large for 32 bits: cut down to that width it would become 705032704, so the count
         // has to stay 64 bits wide all the way through.
         f.firstLineSmallCapsWords = 5000000000;
         f.marginTopPt = 1e6;
         f.marginInsidePt = -1;
       },
       {.baseFontSizePt = -3, .lineHeight = 0, .firstLineSmallCapsWords = 5000000000, .marginTopPt = 1e6,
        .marginInsidePt = -1}},
      {"flags and paths copied", [](BookFormat& f) {
         f.firstLineIndent = false;
         f.mirrorMargins = true;
         f.pageNumbersEnabled = false;
         // No ornament has this key, yet it is stored as it is. Unlike font keys, an ornament key
         // is resolved only when the scene-break text is asked for.
         f.sceneBreakOrnamentKey = QStringLiteral("nothing");
         f.sceneBreakCustomImagePath = QStringLiteral("breaks/vine.png");
         f.backgroundImagePath = QStringLiteral("pages/paper.png");
       },
       {.firstLineIndent = false,
        .sceneBreakOrnamentKey = QStringLiteral("nothing"),
        .sceneBreakCustomImagePath = QStringLiteral("breaks/vine.png"),
        .mirrorMargins = true,
        .pageNumbersEnabled = false,
        .backgroundImagePath = QStringLiteral("pages/paper.png")}},
  };
  for (const auto& c : cases) {
    // A fresh record for each case keeps one case's changes out of the next.
    BookFormat saved;
    c.saved(saved);
    EXPECT_EQ(differingFields(FormatSpec::fromBookFormat(saved), c.expected), Fields{}) << c.name;
  }
}

TEST(FormatSpec, SceneBreakTextFollowsTheStyle) {
  // Only the ornament style reads the ornament key; the glyph and custom styles both return the
  // glyph, even when a custom image path is set. A missing key and an unknown one both give the
  // three asterisks. "Fleuron" counts as unknown because it is the label, while the key is
  // "fleuron".
  const struct {
    const char* name;
    FormatSpec spec;
    QString text;
  } cases[] = {
      {"ornament fleuron", {.sceneBreakStyle = SceneBreakStyle::ornament, .sceneBreakOrnamentKey = QStringLiteral("fleuron")},
       QStringLiteral("❧")},
      {"ornament without a key", {.sceneBreakStyle = SceneBreakStyle::ornament}, QStringLiteral("* * *")},
      {"ornament with an unknown key",
       {.sceneBreakStyle = SceneBreakStyle::ornament, .sceneBreakOrnamentKey = QStringLiteral("Fleuron")},
       QStringLiteral("* * *")},
      {"ornament ignores the glyph",
       {.sceneBreakStyle = SceneBreakStyle::ornament, .sceneBreakGlyph = QStringLiteral("~"),
        .sceneBreakOrnamentKey = QStringLiteral("bullseye")},
       QStringLiteral("※")},
      {"glyph ignores the key", {.sceneBreakGlyph = QStringLiteral("~"), .sceneBreakOrnamentKey = QStringLiteral("leaf")},
       QStringLiteral("~")},
      {"custom is the glyph",
       {.sceneBreakStyle = SceneBreakStyle::custom, .sceneBreakGlyph = QStringLiteral("§"),
        .sceneBreakCustomImagePath = QStringLiteral("breaks/vine.png")},
       QStringLiteral("§")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.spec.sceneBreakText(), c.text) << c.name;
}

TEST(FormatSpec, TrimSizesKeepTheirKeysSizesAndLabels) {
  // Sizes are in points, 72 to the inch: 5.5 by 8.5 inches is 5.5 × 72 = 396 by 8.5 × 72 = 612. A4
  // is defined in millimetres, so its points are not whole numbers.
  const struct {
    TrimSize size;
    const char* key;
    double width;
    double height;
    QString label;
  } cases[] = {
      {TrimSize::s5x8, "5x8", 360, 576, QStringLiteral("5\" × 8\"")},
      {TrimSize::s55x85, "5.5x8.5", 396, 612, QStringLiteral("5.5\" × 8.5\"")},
      {TrimSize::s6x9, "6x9", 432, 648, QStringLiteral("6\" × 9\"")},
      {TrimSize::letter, "letter", 612, 792, QStringLiteral("US Letter")},
      {TrimSize::a4, "a4", 595.28, 841.89, QStringLiteral("A4")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trimSizeKey(c.size), QString::fromUtf8(c.key));
    // Together with the line above this makes a round trip: the key written for a size must read
    // back as the same size.
    EXPECT_EQ(trimSizeFromKey(QString::fromUtf8(c.key)), c.size);
    EXPECT_EQ(trimSizeLabel(c.size), c.label);
    EXPECT_EQ(trimSizeWidthPt(c.size), c.width);
    EXPECT_EQ(trimSizeHeightPt(c.size), c.height);
    // Exactly the listed points, not rounded to whole ones.
    EXPECT_EQ(trimSizePageFormat(c.size), QSizeF(c.width, c.height)) << c.key;
  }
  // QSizeF compares its sides approximately, so width and height are also checked as plain
  // doubles, which must match exactly.
  EXPECT_EQ(trimSizePageFormat(TrimSize::a4).width(), 595.28);
  EXPECT_EQ(trimSizePageFormat(TrimSize::a4).height(), 841.89);
  // Keys are matched with their case, so "A4" does not find a4 and "6X9" does not find 6x9.
  // Anything unmatched is US Letter.
  for (const char* other : {"A4", "b5", "", "6X9"}) EXPECT_EQ(trimSizeFromKey(QString::fromUtf8(other)), TrimSize::letter);
}

TEST(FormatSpec, EnumerationsGoByMemberName) {
  // enumText puts the type name and a dot before the member, while enumName below gives the member
  // alone. Renaming an enumerator therefore changes these texts.
  EXPECT_EQ(enumText(ChapterHeadingStyle::plain), QStringLiteral("ChapterHeadingStyle.plain"));
  EXPECT_EQ(enumText(TrimSize::s55x85), QStringLiteral("TrimSize.s55x85"));
  EXPECT_EQ(enumText(PageNumberPosition::footerOuter), QStringLiteral("PageNumberPosition.footerOuter"));
  EXPECT_EQ(enumName(RunningHeaderContent::authorTitle), "authorTitle");
  EXPECT_EQ(enumFromName<ChapterNumberFormat>("none"), ChapterNumberFormat::none);
  // The second argument is returned when no member has exactly the given name. Here it differs
  // from the expected member, so a pass proves that the name was found, while "SmallCaps" in the
  // next check gets the fallback.
  EXPECT_EQ(enumFromNameOr(QStringLiteral("smallCaps"), ChapterHeadingStyle::plain), ChapterHeadingStyle::smallCaps);
  EXPECT_EQ(enumFromNameOr(QStringLiteral("SmallCaps"), ChapterHeadingStyle::plain), ChapterHeadingStyle::plain);
  // Comparing whole vectors fixes the order of the members too, and a member added to HeadingAlign
  // would fail here.
  EXPECT_EQ(enumValues<HeadingAlign>(), (std::vector<HeadingAlign>{HeadingAlign::left, HeadingAlign::center,
                                                                   HeadingAlign::right}));
}

}  // namespace
}  // namespace qv::test
