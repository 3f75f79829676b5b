// The themes an export offers, how a chosen one becomes a spec, and which one a book starts with.

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_format.h"
#include "export/format/format_presets.h"
#include "export/format/theme_choices.h"
#include "tests/export/format/format_spec_support.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Fields other than the id and name keep BookFormat's defaults, so a test sets just the ones whose
// effect it wants to see in the result.
BookFormat savedFormat(const char* id, const char* name) {
  BookFormat f;
  f.id = Uuid::parse(std::string_view(id));
  f.name = QString::fromUtf8(name);
  return f;
}

// Lower case with hyphens, since a saved theme's choice key is expected to equal this text letter
// for letter.
const char* const kInkId = "00000000-0000-4000-8000-0000000000a1";
const char* const kVellumId = "00000000-0000-4000-8000-0000000000b2";

// The order is part of the fixture: the resolve test takes ink as saved[0], and the choice list is
// expected to show ink before vellum.
std::vector<BookFormat> twoSavedFormats() {
  BookFormat ink = savedFormat(kInkId, "Ink and Quill");
  ink.trimSize = QStringLiteral("6x9");
  ink.bodyFontKey = QStringLiteral("lora");
  BookFormat vellum = savedFormat(kVellumId, "Vellum Night");
  vellum.dropCapEnabled = true;
  return {ink, vellum};
}

TEST(ThemeChoices, PresetsComeFirstThenTheSavedThemesInTheirOrder) {
  std::vector<ThemeChoice> expected;
  for (const FormatPreset& p : FormatPresets::all()) expected.push_back({p.key, p.label, false});
  EXPECT_EQ(themeChoices({}), expected);

  expected.push_back({QString::fromUtf8(kInkId), QStringLiteral("Ink and Quill"), true});
  expected.push_back({QString::fromUtf8(kVellumId), QStringLiteral("Vellum Night"), true});
  const auto choices = themeChoices(twoSavedFormats());
  EXPECT_EQ(choices, expected);
  // Eight presets and two saved themes make 10, so index 7 is the last preset. The loop above
  // follows the preset list through a change; these literals do not, and need updating when a
  // preset is added or moved.
  ASSERT_EQ(choices.size(), 10u);
  EXPECT_EQ(choices[0].key, QStringLiteral("classicFiction"));
  EXPECT_EQ(choices[7].label, QStringLiteral("Manuscript (double-spaced)"));
}

TEST(ThemeChoices, ResolveTakesASavedIdThenAPresetKeyThenTheClassicTheme) {
  const auto saved = twoSavedFormats();
  const FormatSpec ink = resolveThemeSpec(QString::fromUtf8(kInkId), saved);
  EXPECT_EQ(differingFields(ink, FormatSpec::fromBookFormat(saved[0])), Fields{});
  // The comparison above would still hold if FormatSpec::fromBookFormat dropped a value, so two
  // settings are checked against literals: the text "6x9" has to arrive as TrimSize::s6x9.
  EXPECT_EQ(ink.trimSize, TrimSize::s6x9);
  EXPECT_EQ(ink.bodyFont.key, QStringLiteral("lora"));

  EXPECT_EQ(differingFields(resolveThemeSpec(QStringLiteral("fantasy"), {}),
                            FormatPresets::byKey(QStringLiteral("fantasy")).spec),
            Fields{});
  // The id of a theme that is not in the list, and a key of another case.
  for (const char* key : {"00000000-0000-4000-8000-0000000000c3", "Fantasy", ""}) {
    // An unmatched key is expected to give a default-constructed FormatSpec. Matching minds case:
    // "Fantasy" ends here although "fantasy" is a preset.
    EXPECT_EQ(differingFields(resolveThemeSpec(QString::fromUtf8(key), saved), FormatSpec{}), Fields{}) << key;
  }
}

TEST(ThemeChoices, DefaultKeyIsTheBooksSavedThemeElseItsGenre) {
  const auto saved = twoSavedFormats();
  // A stored id counts only while its theme is among the formats passed in. After that the genre
  // decides, "Epic Fantasy" giving "fantasy" and "Crime" giving "thriller", and a book with
  // neither gets "classicFiction".
  const struct {
    const char* name;
    std::optional<const char*> formatId;
    std::optional<QString> genre;
    std::vector<BookFormat> formats;
    QString key;
  } cases[] = {
      {"its saved theme", kVellumId, QStringLiteral("Epic Fantasy"), saved, QString::fromUtf8(kVellumId)},
      {"a theme no longer saved", "00000000-0000-4000-8000-0000000000c3", QStringLiteral("Epic Fantasy"), saved,
       QStringLiteral("fantasy")},
      {"no saved themes", kInkId, QStringLiteral("Crime"), {}, QStringLiteral("thriller")},
      {"no theme, no genre", std::nullopt, std::nullopt, saved, QStringLiteral("classicFiction")},
  };
  for (const auto& c : cases) {
    Book book{};
    book.title = QStringLiteral("The Glass Orchard");
    book.genre = c.genre;
    if (c.formatId) book.formatId = Uuid::parse(std::string_view(*c.formatId));
    EXPECT_EQ(defaultThemeKey(book, c.formats), c.key) << c.name;
  }
}

}  // namespace
}  // namespace qv::test
