/*
 * Builds the formatting themes as variations on a default FormatSpec and finds one by key or by
 * genre. The list is made once, on the first call of all(), and byKey returns references into it.
 * The genre rule tests words in a fixed order, where the first hit wins, and hands the resulting
 * key to byKey. Both lookups therefore end in a preset, with the first entry of the list as the
 * last resort.
 */
#include "export/format/format_presets.h"

#include <algorithm>

namespace qv {

namespace format_presets {
namespace {

// Each theme names just the fields in which it differs from classic. The designated initializers
// must follow the member order of FormatSpecChanges, or the code does not compile.
std::vector<FormatPreset> makePresets() {
  // byKey answers an unknown key with the default font, so a misspelt key here would quietly turn
  // a sans theme into a serif one.
  const BookFont& sans = FontLibrary::byKey(QStringLiteral("liberationSans"));
  const BookFont& mono = FontLibrary::byKey(QStringLiteral("liberationMono"));
  // The common base of the themes. A changed default in FormatSpec reaches every preset that does
  // not set that field itself.
  const FormatSpec classic;
  // classicFiction must stay first, because byKey falls back to the front of this list.
  return {
      {QStringLiteral("classicFiction"), QStringLiteral("Classic (serif)"),
       QStringLiteral("Times-like serif, centered chapter titles — timeless."), classic},
      {QStringLiteral("modern"), QStringLiteral("Modern (sans-serif)"),
       QStringLiteral("Helvetica-like, uppercase chapter titles — clean."),
       classic.copyWith({.bodyFont = sans,
                         .headingFont = sans,
                         .chapterHeadingStyle = ChapterHeadingStyle::uppercase,
                         .sceneBreakGlyph = QStringLiteral("• • •")})},
      {QStringLiteral("elegant"), QStringLiteral("Elegant"),
       QStringLiteral("Serif with airy, small-caps chapter headings."),
       classic.copyWith({.chapterHeadingStyle = ChapterHeadingStyle::smallCaps,
                         .chapterNumberFormat = ChapterNumberFormat::word,
                         .sceneBreakStyle = SceneBreakStyle::ornament,
                         .sceneBreakOrnamentKey = QStringLiteral("flourishDash")})},
      {QStringLiteral("fantasy"), QStringLiteral("Fantasy"),
       QStringLiteral("Serif with a drop cap and ornate scene breaks."),
       classic.copyWith({.chapterHeadingStyle = ChapterHeadingStyle::smallCaps,
                         .chapterNumberFormat = ChapterNumberFormat::word,
                         .dropCapEnabled = true,
                         .dropCapLines = 3,
                         .firstLineSmallCapsWords = 3,
                         .sceneBreakStyle = SceneBreakStyle::ornament,
                         .sceneBreakOrnamentKey = QStringLiteral("flourishDash")})},
      {QStringLiteral("romance"), QStringLiteral("Romance"),
       QStringLiteral("Serif with a drop cap and a soft flourish break."),
       classic.copyWith({.dropCapEnabled = true,
                         .dropCapLines = 2,
                         .sceneBreakStyle = SceneBreakStyle::ornament,
                         .sceneBreakOrnamentKey = QStringLiteral("dots")})},
      {QStringLiteral("thriller"), QStringLiteral("Thriller"),
       QStringLiteral("Sans headings, tight uppercase titles, minimal breaks."),
       classic.copyWith({.headingFont = sans,
                         .chapterHeadingStyle = ChapterHeadingStyle::uppercase,
                         .sceneBreakGlyph = QStringLiteral("—")})},
      {QStringLiteral("nonfiction"), QStringLiteral("Nonfiction"),
       QStringLiteral("Left-aligned, block paragraphs, numbered headings."),
       classic.copyWith({.textAlign = FormatTextAlign::left,
                         .firstLineIndent = false,
                         .blockParagraphs = true,
                         .chapterHeadingAlign = HeadingAlign::left})},
      {QStringLiteral("manuscript"), QStringLiteral("Manuscript (double-spaced)"),
       QStringLiteral("Courier-like, double-spaced — standard submission format."),
       classic.copyWith({.bodyFont = mono,
                         .headingFont = mono,
                         .lineHeight = 2.0,
                         .textAlign = FormatTextAlign::left,
                         .sceneBreakGlyph = QStringLiteral("#")})},
  };
}

// Looks for substrings with case counted, so the caller lower-cases the text first. A short word
// also matches inside longer ones, as "sci" does in "science".
bool containsAny(const QString& text, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return text.contains(QLatin1String(w)); });
}

}  // namespace
}  // namespace format_presets

const std::vector<FormatPreset>& FormatPresets::all() {
  // A function-local static is built once, even with several threads calling, and is not changed
  // afterwards. References handed out by byKey and forGenre stay valid while the program runs.
  static const std::vector<FormatPreset> presets = format_presets::makePresets();
  return presets;
}

const FormatPreset& FormatPresets::byKey(const QString& key) {
  const auto& presets = all();
  const auto it = std::find_if(presets.begin(), presets.end(), [&](const FormatPreset& p) { return p.key == key; });
  return it != presets.end() ? *it : presets.front();
}

// The order of the tests settles genres that fit several themes. " Science Fiction " becomes
// "science fiction", contains "sci" and gets fantasy; "Epic Romance" also gets fantasy, because
// "epic" is tested before "romance".
const FormatPreset& FormatPresets::forGenre(const std::optional<QString>& genre) {
  using format_presets::containsAny;
  // No genre becomes an empty text, so a missing genre and one of white space alone take the same
  // early return.
  const QString g = genre.value_or(QString()).toLower().trimmed();
  if (g.isEmpty()) return byKey(QStringLiteral("classicFiction"));
  if (containsAny(g, {"fantasy", "sci", "epic"})) return byKey(QStringLiteral("fantasy"));
  if (g.contains(QLatin1String("romance"))) return byKey(QStringLiteral("romance"));
  if (containsAny(g, {"thriller", "mystery", "crime", "horror", "suspense"})) return byKey(QStringLiteral("thriller"));
  // The two parts are looked for separately, so "nonfiction", "non-fiction" and "non fiction" all
  // match. Plain "fiction" lacks "non" and goes on to classicFiction.
  if ((g.contains(QLatin1String("non")) && g.contains(QLatin1String("fiction"))) ||
      containsAny(g, {"memoir", "self", "business", "academic", "history"})) {
    return byKey(QStringLiteral("nonfiction"));
  }
  return byKey(QStringLiteral("classicFiction"));
}

}  // namespace qv
