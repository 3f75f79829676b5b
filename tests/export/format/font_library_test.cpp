// The book fonts and scene-break ornaments, found by key.

#include "export/format/font_library.h"
#include "export/format/scene_break_ornaments.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Pins the contents of two fixed tables, the book fonts and the scene-break ornaments, and how a
// key finds a record in them. Lookups match the key exactly, and a key that matches nothing gives
// a fallback record: the serif font or the three asterisks. The tests check the order of both
// tables as well as the values, so adding, renaming or moving an entry means updating the lists
// here.
TEST(FontLibrary, ByKeyMatchesExactlyAndFallsBackToTheSerif) {
  EXPECT_EQ(FontLibrary::byKey(QStringLiteral("lora")).family, QStringLiteral("Lora"));
  // Three ways to miss: a family name used as a key, which differs from "lora" only in case, an
  // optional holding a null string, and an optional holding nothing.
  for (const std::optional<QString>& key :
       {std::optional<QString>(QStringLiteral("Lora")), std::optional<QString>(QString()), std::optional<QString>()}) {
    EXPECT_EQ(FontLibrary::byKey(key).key, QStringLiteral("liberationSerif"));
  }
  EXPECT_EQ(FontLibrary::defaultFont().key, QStringLiteral("liberationSerif"));
}

TEST(FontLibrary, RecordsHoldTheirFilesFallbacksAndWordNames) {
  // The list is compared in order, so it fixes the sequence in which the fonts are listed as well
  // as which fonts exist.
  QStringList keys;
  for (const BookFont& f : FontLibrary::all()) keys << f.key;
  EXPECT_EQ(keys, QStringList({"liberationSerif", "ebGaramond", "lora", "cardo", "crimsonPro", "libreBaskerville",
                               "libreCaslon", "spectral", "benne", "youngSerif", "liberationSans", "openSans", "ptSans",
                               "rosario", "sourceSans", "liberationMono", "openDyslexic"}));
  // The default font is compared as a whole record, so a change to one of its fields fails here.
  const BookFont serif{QStringLiteral("liberationSerif"),
                       QStringLiteral("Serif (Times-like)"),
                       QStringLiteral("LiberationSerif-Regular.ttf"),
                       QStringLiteral("LiberationSerif-Bold.ttf"),
                       QStringLiteral("LiberationSerif-Italic.ttf"),
                       QStringLiteral("LiberationSerif-BoldItalic.ttf"),
                       QStringLiteral("Liberation Serif"),
                       QStringLiteral("Georgia, \"Times New Roman\", serif"),
                       QStringLiteral("Times New Roman")};
  EXPECT_EQ(FontLibrary::byKey(QStringLiteral("liberationSerif")), serif);

  // Fonts that lack a face name another file in its place: cardo and libreCaslon use their italic
  // file for bold italic, and benne uses its regular file for all four faces. No file slot is left
  // empty in these records.
  const struct {
    const char* key;
    const char* label;
    QStringList files;  // regular, bold, italic, bold italic
    const char* family;
    const char* fallback;
    const char* docx;
  } cases[] = {
      {"cardo", "Cardo", {"Cardo-Regular.ttf", "Cardo-Bold.ttf", "Cardo-Italic.ttf", "Cardo-Italic.ttf"}, "Cardo",
       R"(Georgia, "Times New Roman", serif)", "Garamond"},
      {"libreCaslon", "Libre Caslon",
       {"LibreCaslonText-Regular.ttf", "LibreCaslonText-Bold.ttf", "LibreCaslonText-Italic.ttf",
        "LibreCaslonText-Italic.ttf"},
       "Libre Caslon Text", R"(Georgia, "Times New Roman", serif)", "Georgia"},
      {"libreBaskerville", "Libre Baskerville",
       {"LibreBaskerville-Regular.ttf", "LibreBaskerville-Bold.ttf", "LibreBaskerville-Italic.ttf",
        "LibreBaskerville-BoldItalic.ttf"},
       "Libre Baskerville", "Baskerville, Georgia, serif", "Georgia"},
      {"benne", "Benne", {"Benne-Regular.ttf", "Benne-Regular.ttf", "Benne-Regular.ttf", "Benne-Regular.ttf"}, "Benne",
       "Georgia, serif", "Georgia"},
      {"sourceSans", "Source Sans 3",
       {"SourceSans3-Regular.ttf", "SourceSans3-Bold.ttf", "SourceSans3-Italic.ttf", "SourceSans3-BoldItalic.ttf"},
       "Source Sans 3", "Helvetica, Arial, sans-serif", "Arial"},
      {"liberationMono", "Monospace (Courier-like)",
       {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
        "LiberationMono-BoldItalic.ttf"},
       "Liberation Mono", R"("Courier New", monospace)", "Courier New"},
      {"openDyslexic", "OpenDyslexic (accessible)",
       {"OpenDyslexic-Regular.ttf", "OpenDyslexic-Bold.ttf", "OpenDyslexic-Italic.ttf", "OpenDyslexic-BoldItalic.ttf"},
       "OpenDyslexic", R"("Comic Sans MS", sans-serif)", "Comic Sans MS"},
  };
  for (const auto& c : cases) {
    const BookFont& f = FontLibrary::byKey(QString::fromUtf8(c.key));
    SCOPED_TRACE(c.key);
    // The fallback record has a different key, so this tells a found font from a lookup that
    // missed.
    EXPECT_EQ(f.key, QString::fromUtf8(c.key));
    EXPECT_EQ(f.label, QString::fromUtf8(c.label));
    // The four file names are compared in one list, in the order regular, bold, italic, bold
    // italic, so swapped faces fail too.
    EXPECT_EQ(QStringList({f.regularFile, f.boldFile, f.italicFile, f.boldItalicFile}), c.files);
    EXPECT_EQ(f.family, QString::fromUtf8(c.family));
    EXPECT_EQ(f.cssFallback, QString::fromUtf8(c.fallback));
    EXPECT_EQ(f.docxFontName, QString::fromUtf8(c.docx));
  }
}

TEST(SceneBreakOrnaments, KeysLabelsAndExactCodePoints) {
  // Glyphs are held as UTF-16 text so that look-alike characters and the spaces between them are
  // compared exactly. The dinkus, for example, is three U+FF0A in a row without spaces, while the
  // dots have a space between each pair.
  const struct {
    const char* key;
    const char* label;
    std::u16string glyph;
  } expected[] = {
      {"asterism", "Asterism", u"\u2042"},
      {"asterisks", "Three asterisks", u"* * *"},
      {"dots", "Three dots", u"• • •"},
      {"dinkus", "Dinkus", u"\uFF0A\uFF0A\uFF0A"},
      {"fleuron", "Fleuron", u"❧"},
      {"floralHeart", "Floral heart", u"❦"},
      {"diamonds", "Diamonds", u"◆ ◆ ◆"},
      {"diamondSingle", "Diamond", u"◆"},
      {"star", "Star", u"✦"},
      {"starTriplet", "Stars", u"✦ ✦ ✦"},
      {"flourishDash", "Flourish dash", u"— · —"},
      {"emDash", "Em dash", u"—"},
      {"leaf", "Leaf", u"☘"},
      {"sun", "Sun", u"☼"},
      {"bullseye", "Reference mark", u"\u203B"},
      {"lozenge", "Lozenge", u"\u2B25 \u2B25 \u2B25"},
  };
  const auto& all = SceneBreakOrnaments::all();
  // Stops the test when the sizes differ, because the loop below indexes expected with positions
  // taken from all.
  ASSERT_EQ(all.size(), std::size(expected));
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].key, QString::fromUtf8(expected[i].key));
    EXPECT_EQ(all[i].label, QString::fromUtf8(expected[i].label));
    EXPECT_EQ(all[i].glyph.toStdU16String(), expected[i].glyph) << expected[i].key;
  }
  // The key and the label of this entry share no word, so the lookup has to go by key.
  const SceneBreakOrnament& bullseye = SceneBreakOrnaments::byKey(QStringLiteral("bullseye"));
  EXPECT_EQ(bullseye.label, QStringLiteral("Reference mark"));
  EXPECT_EQ(bullseye.glyph, QStringLiteral("※"));
  // "stars" is close to the key "starTriplet" and to its label "Stars", but equals neither, so it
  // gives the asterisks just as a missing key does.
  for (const std::optional<QString>& key : {std::optional<QString>(QStringLiteral("stars")), std::optional<QString>()}) {
    EXPECT_EQ(SceneBreakOrnaments::byKey(key).glyph, QStringLiteral("* * *"));
  }
}

}  // namespace
}  // namespace qv::test
