// Cover crops and the version-1 cover settings: checks, the JSON they write, and how strictly or
// leniently each key is read.

#include "export/cover/print_cover_spec.h"
#include "platform/json/json.h"
#include "tests/export/cover/cover_error_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace qv::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Parses and reads in one step. Errors from fromJson pass straight through, so refusal tests can
// wrap this call.
PrintCoverSpec read(const char* json) { return PrintCoverSpec::fromJson(parseJson(QByteArray(json))); }

TEST(PrintCoverCrop, StaysWithinTheImage) {
  struct Case {
    PrintCoverCrop crop;
    bool valid;
  };
  // Origin and size are tested separately from their sum: a negative origin or a size of zero
  // fails even where the far edge lies inside. Of the sums, 0.25 + 0.75 = 1 passes and 0.5 + 0.6 =
  // 1.1 fails. NaN and infinity are refused too.
  const Case cases[] = {
      {{0, 0, 1, 1}, true},        {{0.25, 0, 0.75, 1}, true},   // ending on the right edge is inside
      {{0, 0.5, 1, 0.5}, true},    {{0.5, 0, 0.6, 1}, false},    {{0, 0.5, 1, 0.6}, false},
      {{-0.1, 0, 0.5, 0.5}, false}, {{0, -0.1, 0.5, 0.5}, false}, {{0, 0, 0, 1}, false},
      {{0, 0, 1, -1}, false},      {{kNaN, 0, 0.5, 0.5}, false}, {{0, 0, std::numeric_limits<double>::infinity(), 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(dumpJson(c.crop.toJson()).toStdString());
    EXPECT_EQ(c.crop.isValid(), c.valid);
    if (c.valid) {
      // A valid crop comes back unchanged; validated() does not clamp or round it.
      EXPECT_EQ(c.crop.validated(), c.crop);
    } else {
      const auto error = argumentErrorOf([&] { c.crop.validated(); });
      ASSERT_TRUE(error);
      EXPECT_EQ(error->field(), "crop");
      EXPECT_EQ(error->message(), "Crop must stay within 0..1.");
    }
  }
}

TEST(PrintCoverCrop, ReadsNumbersLenientlyAndThenChecksTheCrop) {
  // Absent keys stand for the whole image: origin 0, 0 and size 1, 1.
  EXPECT_EQ(PrintCoverCrop::fromJson(parseJson("{}")), (PrintCoverCrop{0, 0, 1, 1}));
  // Each value that is not a number falls back to its own key's default, so x and y become 0 and
  // width 1, while the real number 0.5 is kept for height.
  EXPECT_EQ(PrintCoverCrop::fromJson(parseJson(R"({"x": "0.5", "y": null, "width": true, "height": 0.5})")),
            (PrintCoverCrop{0, 0, 1, 0.5}));
  EXPECT_EQ(PrintCoverCrop::fromJson(parseJson(R"({"x": 0.25, "y": 0, "width": 0.75, "height": 1})")),
            (PrintCoverCrop{0.25, 0, 0.75, 1}));
  // The check runs on the crop after defaults are filled in. Here y is 0 and height 1, and the
  // failure comes from 0.5 + 0.6 = 1.1.
  const auto error = argumentErrorOf([] { PrintCoverCrop::fromJson(parseJson(R"({"x": 0.5, "width": 0.6})")); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "Crop must stay within 0..1.");

  // The measures are written as floating-point numbers, so a whole 0 appears as 0.0. Key order is
  // part of the expected text.
  EXPECT_EQ(dumpJson(PrintCoverCrop{0.25, 0, 0.75, 1}.toJson()),
            QByteArray(R"({"x":0.25,"y":0.0,"width":0.75,"height":1.0})"));
}

TEST(PrintCoverSpec, WritesEveryKeyInOrderWithNulls) {
  // Unset optionals are written as null rather than left out, so the set of keys is the same for
  // each spec.
  EXPECT_EQ(dumpJson(PrintCoverSpec{}.toJson()),
            QByteArray(R"({"version":1,"paperPreset":"kdpWhite","customCaliperPtPerPage":null,"bleedPt":9.0,)"
                       R"("safeMarginPt":18.0,"frontAssetId":null,"backAssetId":null,)"
                       R"("frontCrop":{"x":0.0,"y":0.0,"width":1.0,"height":1.0},)"
                       R"("backCrop":{"x":0.0,"y":0.0,"width":1.0,"height":1.0},"frontBackground":"#FFFFFF",)"
                       R"("backBackground":"#FFFFFF","spineBackground":"#FFFFFF","spineText":null,)"
                       R"("spineTextColor":"#000000","spineFontSizePt":12.0,"showBarcodeGuide":true})"));

  // Writing normalises: colors go to capitals and the spine text loses the white space around it.
  // The spec here is never validated first, so toJson does this by itself.
  PrintCoverSpec spec;
  spec.frontBackground = QStringLiteral("#a1b2c3");
  spec.spineTextColor = QStringLiteral("#ffeedd");
  spec.spineText = QStringLiteral("  The Lantern Keeper \n");
  const Json json = spec.toJson();
  EXPECT_EQ(json["frontBackground"], "#A1B2C3");
  EXPECT_EQ(json["spineTextColor"], "#FFEEDD");
  EXPECT_EQ(json["spineText"], "The Lantern Keeper");
  // Text that is blank after trimming counts as no text and is written as null.
  spec.spineText = QStringLiteral(" \t ");
  EXPECT_TRUE(spec.toJson()["spineText"].is_null());
}

TEST(PrintCoverSpec, ReadsWhatItWrote) {
  // Every value differs from its default, so a key that was dropped on the way would show. Colors
  // are in capitals and the text is already trimmed, because a value that gets normalised would
  // come back unequal.
  const PrintCoverSpec spec{.paperPreset = PrintCoverPaperPreset::custom,
                            .customCaliperPtPerPage = 0.2,
                            .bleedPt = 0,
                            .safeMarginPt = 0,
                            .frontAssetId = QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"),
                            .backAssetId = QStringLiteral("not checked here"),
                            .frontCrop = {0.1, 0.2, 0.5, 0.5},
                            .backCrop = {0, 0, 0.5, 1},
                            .frontBackground = QStringLiteral("#102030"),
                            .backBackground = QStringLiteral("#ABCDEF"),
                            .spineBackground = QStringLiteral("#000000"),
                            .spineText = QStringLiteral("Orchard of Quiet Bells"),
                            .spineTextColor = QStringLiteral("#FFFFFF"),
                            .spineFontSizePt = 10.5,
                            .showBarcodeGuide = false};
  EXPECT_EQ(PrintCoverSpec::fromJson(spec.toJson()), spec);
  EXPECT_EQ(PrintCoverSpec::fromJson(PrintCoverSpec{}.toJson()), PrintCoverSpec{});
}

TEST(PrintCoverSpec, ReadsValuesOfTheWrongKindAsDefaultsWhereThatIsSafe) {
  const PrintCoverSpec defaults;
  EXPECT_EQ(read("{}"), defaults);
  EXPECT_EQ(read(R"({"version": null, "paperPreset": null, "frontCrop": null, "showBarcodeGuide": null,
                     "frontAssetId": null, "spineText": null})"),
            defaults);
  // A number written as text does not fail: the default stands.
  EXPECT_EQ(read(R"({"bleedPt": "12", "safeMarginPt": [], "spineFontSizePt": false})"), defaults);
  // The caliper's default is no value, so a number written as text leaves it empty. That is
  // accepted here because the paper stays kdpWhite; with a custom paper the same input is refused.
  EXPECT_EQ(read(R"({"customCaliperPtPerPage": "0.3"})").customCaliperPtPerPage, std::nullopt);
  EXPECT_EQ(read(R"({"customCaliperPtPerPage": 3})").customCaliperPtPerPage, 3.0);
  EXPECT_EQ(read(R"({"frontBackground": 7, "spineTextColor": null})"), defaults);
  // The version is compared as a number, so 1.0 passes for 1, whereas the text "1" is refused.
  EXPECT_EQ(read(R"({"version": 1.0, "bleedPt": 4})").bleedPt, 4.0);

  // Spine text takes other kinds of value as their text, 42 as "42" and true as "true", while a
  // color of the wrong kind falls back to its default.
  const PrintCoverSpec read1 = read(R"({"frontBackground": "#abcdef", "spineText": 42})");
  EXPECT_EQ(read1.frontBackground, "#ABCDEF");
  EXPECT_EQ(read1.spineText, QStringLiteral("42"));
  EXPECT_EQ(read(R"({"spineText": "  Night Ferry  "})").spineText, QStringLiteral("Night Ferry"));
  EXPECT_EQ(read(R"({"spineText": "   "})").spineText, std::nullopt);
  EXPECT_EQ(read(R"({"spineText": true})").spineText, QStringLiteral("true"));
}

TEST(PrintCoverSpec, RefusesWhatItCannotReadNamingTheKey) {
  struct Case {
    const char* json;
    const char* field;
    const char* value;
    const char* message;  // empty: the error's whole text is its message
  };
  // The rows with two bad keys fix the order of the checks. The preset's kind comes first, so 5
  // with version 2 names paperPreset; then the version, so "glossy" with version 2 names version;
  // the preset's name comes last. An asset id, crop or flag of the wrong kind is an error, not a
  // default. A crop out of range reports the field crop, whichever crop it was.
  const Case cases[] = {
      {R"({"paperPreset": 5})", "paperPreset", "5", "Expected a string."},
      {R"({"paperPreset": 5, "version": 2})", "paperPreset", "5", "Expected a string."},
      {R"({"version": 2})", "version", "2", ""},
      {R"({"version": "1"})", "version", "\"1\"", ""},
      {R"({"version": 2, "paperPreset": "glossy"})", "version", "2", ""},
      {R"({"paperPreset": "glossy"})", "paperPreset", "\"glossy\"", ""},
      {R"({"paperPreset": "KdpWhite"})", "paperPreset", "\"KdpWhite\"", ""},
      {R"({"frontAssetId": 7})", "frontAssetId", "7", "Expected a string."},
      {R"({"backCrop": [1]})", "backCrop", "[1]", "Expected an object."},
      {R"({"frontCrop": {"x": 0.5, "width": 0.6}})", "crop", "", "Crop must stay within 0..1."},
      {R"({"showBarcodeGuide": "yes"})", "showBarcodeGuide", "\"yes\"", "Expected a boolean."},
      {R"({"paperPreset": "custom"})", "customCaliperPtPerPage", "null", ""},
      {R"({"paperPreset": "custom", "customCaliperPtPerPage": "0.2"})", "customCaliperPtPerPage", "null", ""},
      {R"({"paperPreset": "custom", "customCaliperPtPerPage": 0})", "customCaliperPtPerPage", "0.0", ""},
      {R"({"bleedPt": -1})", "spec", "", "Invalid cover measurements."},
      {R"({"spineFontSizePt": 0})", "spec", "", "Invalid cover measurements."},
      {R"({"spineBackground": "#12345"})", "color", "\"#12345\"", ""},
      {R"({"spineTextColor": "red"})", "color", "\"RED\"", ""},
      {"[]", "spec", "[]", "Expected an object."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto error = argumentErrorOf([&] { read(c.json); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->field(), c.field);
    // An empty value in the table means the reported value is not compared in that row.
    if (*c.value) {
      EXPECT_EQ(error->value(), c.value);
    }
    // The detail may be empty, but the message must still have text to show.
    EXPECT_EQ(error->detail(), c.message);
    EXPECT_FALSE(error->message().isEmpty());
  }
}

// Zero is the lowest bleed and margin accepted. The second half pins the order in which
// validated() looks for faults, which decides the error shown when several are present.
TEST(PrintCoverSpec, ValidatesInOrderAndAcceptsZeroBleedAndMargin) {
  PrintCoverSpec spec;
  spec.bleedPt = 0;
  spec.safeMarginPt = 0;
  EXPECT_EQ(spec.validated(), spec);

  // Everything wrong at once: each fix uncovers the next check.
  spec = PrintCoverSpec{.paperPreset = PrintCoverPaperPreset::custom,
                        .safeMarginPt = kNaN,
                        .frontCrop = {0.9, 0, 0.2, 1},
                        .backCrop = {0, 0.9, 1, 0.2},
                        .frontBackground = QStringLiteral("#GGGGGG"),
                        .backBackground = QStringLiteral("#111"),
                        .spineBackground = QStringLiteral("white"),
                        .spineTextColor = QStringLiteral("")};
  // One expected error and the change that clears it. A fix touches only its own field, so the
  // next error must come from the next check.
  struct Step {
    const char* field;
    const char* value;
    std::function<void(PrintCoverSpec&)> fix;
  };
  // The order is front crop, back crop, measurements, caliper, then the front, back, spine and
  // spine text colors. Colors are reported here as stored, "white", whereas reading from JSON puts
  // them in capitals first and reports "RED".
  const Step steps[] = {
      {"crop", R"({"x":0.9,"y":0.0,"width":0.2,"height":1.0})", [](auto& s) { s.frontCrop = {}; }},
      {"crop", R"({"x":0.0,"y":0.9,"width":1.0,"height":0.2})", [](auto& s) { s.backCrop = {}; }},
      {"spec", "", [](auto& s) { s.safeMarginPt = 18; }},
      {"customCaliperPtPerPage", "null", [](auto& s) { s.customCaliperPtPerPage = 0.2; }},
      {"color", "\"#GGGGGG\"", [](auto& s) { s.frontBackground = QStringLiteral("#FFFFFF"); }},
      {"color", "\"#111\"", [](auto& s) { s.backBackground = QStringLiteral("#FFFFFF"); }},
      {"color", "\"white\"", [](auto& s) { s.spineBackground = QStringLiteral("#FFFFFF"); }},
      {"color", "\"\"", [](auto& s) { s.spineTextColor = QStringLiteral("#000000"); }},
  };
  // The same spec is carried from step to step, so the rows cannot be reordered or run alone.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.value);
    const auto error = argumentErrorOf([&] { spec.validated(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->field(), step.field);
    EXPECT_EQ(error->value(), step.value);
    step.fix(spec);
  }
  EXPECT_EQ(spec.validated(), spec);
}

TEST(PrintCoverSpec, EqualValuesHashAlikeAndNaNEqualsNothing) {
  const char* json = R"({"paperPreset": "custom", "customCaliperPtPerPage": 0.2, "frontAssetId": "a1",
      "frontCrop": {"x": 0.1, "width": 0.9}, "spineText": "Salt and Ember", "spineTextColor": "#ffeedd"})";
  const PrintCoverSpec a = read(json);
  const PrintCoverSpec b = read(json);
  EXPECT_EQ(a, b);
  // Equal specs must have equal hashes, or a hash container would miss a key it holds.
  EXPECT_EQ(qHash(a), qHash(b));
  EXPECT_EQ(qHash(a.frontCrop), qHash(b.frontCrop));

  PrintCoverSpec lower = a;
  // Reading turned "#ffeedd" into "#FFEEDD", so lowering it gives a different string. Equality
  // compares the stored text and does not normalise.
  lower.spineTextColor = lower.spineTextColor.toLower();  // letter case counts
  EXPECT_NE(lower, a);
  PrintCoverSpec noText = a;
  noText.spineText.reset();
  EXPECT_NE(noText, a);
  // Unequal values may share a hash in principle. These checks show that the spine text and the
  // back crop take part in it.
  EXPECT_NE(qHash(noText), qHash(a));
  PrintCoverSpec otherCrop = a;
  otherCrop.backCrop.height = 0.5;
  EXPECT_NE(otherCrop, a);
  EXPECT_NE(qHash(otherCrop), qHash(a));

  // Comparison follows the floating-point rule that NaN differs from itself, so a spec holding one
  // is not even equal to itself.
  PrintCoverSpec notANumber;
  notANumber.bleedPt = kNaN;
  EXPECT_FALSE(notANumber == notANumber);
  const PrintCoverCrop nanCrop{kNaN, 0, 1, 1};
  EXPECT_FALSE(nanCrop == nanCrop);

  // Zero and negative zero are the same number and hash alike.
  PrintCoverSpec negativeZero;
  // The two zeros differ in their sign bit, so a hash over the raw bytes would break the rule that
  // equal values hash alike. Both the spec's own number and one inside a crop are tried.
  negativeZero.bleedPt = -0.0;
  negativeZero.frontCrop.x = -0.0;
  PrintCoverSpec zero;
  zero.bleedPt = 0.0;
  EXPECT_EQ(negativeZero, zero);
  EXPECT_EQ(qHash(negativeZero), qHash(zero));
}

}  // namespace
}  // namespace qv::test
