// The stored cover composition: its checks in their order, the version-2 JSON it writes and reads
// strictly, the migration of version-1 covers with the stable id of their spine text, copies and the
// asset ids in use.

#include "export/cover/cover_composition.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "tests/export/cover/cover_composition_support.h"
#include "tests/export/cover/cover_error_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace qv::test::cover_composition_test {
namespace {

// Pins how a cover composition is checked, written, read, migrated, copied and compared. The rule
// tests start from a composition or JSON object that passes, break one thing and compare the field
// and text of the error that comes back. validated() hands back a normalised composition, toJson()
// writes version 2, and fromJson() reads version 2 or lifts version 1 into the same shape,
// applying the rules before it returns. FixedLayoutPrintCoverValue adds the step between a
// composition and its document text. Tests share the constants and builders below, and each builds
// its own values, so they can run in any order.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QString kTextId = QStringLiteral("11111111-2222-4333-8444-555555555555");
const QString kImageId = QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
const QString kDraftId = QStringLiteral("12345678-90ab-4cde-8f01-234567890abc");
// 64 characters pass the fingerprint check, while the three of "abc" are refused further down. The
// letter a, unlike a digit, lets a test upper-case it and see it come back in lower case.
const QString kFingerprint = QString(64, u'a');

// A composition that passes validation, so a test that changes one field knows which rule it hits.
// Tests fetch the elements by index with std::get, text at 0 and image at 1; swapping them would
// make std::get throw std::bad_variant_access. Both sit on the front with orders 0 and 1, the
// unbroken run from zero that the rules ask for.
CoverComposition sample() {
  CoverComposition c;
  c.front.assetId = kFrontArt;
  c.elements = {textElement(kTextId, CoverSurface::front, 0), imageElement(kImageId, CoverSurface::front, 1, kBackArt)};
  return c;
}

// Keeps the JSON as text up to the parser, so a test controls how a number is spelled. That
// matters for version-1 covers, where 9 and 9.0 lead to different stable ids.
CoverComposition readText(const char* json) { return CoverComposition::fromJson(parseJson(QByteArray(json))); }

// A valid version-2 object with one element; `element` replaces keys of that element.
Json versionTwo(const Json& element = Json::object()) {
  // Holds the keys the reader insists on for a text element. Rotation, opacity, letter spacing,
  // bold, italic and locked are left out, so their defaults show up in what is read.
  Json text = parseJson(R"({"id": "11111111-2222-4333-8444-555555555555", "type": "text", "surface": "front",
      "sortOrder": 0, "x": 0.1, "y": 0.1, "width": 0.8, "height": 0.2, "text": "Ash", "fontKey": "liberationSerif",
      "fontSizePt": 24, "lineHeight": 1.2, "color": "#000000", "alignment": "left"})");
  // update() overwrites keys and keeps a null as a value. A case such as {"x": null} therefore
  // replaces the valid 0.1 with null, which is how the "missing" cases are made without deleting a
  // key.
  text.update(element);
  // The three surfaces must be present as objects but may be empty; colour, crop and artwork then
  // take their defaults.
  Json object = parseJson(R"({"version": 2, "surfaces": {"front": {}, "back": {}, "spine": {}}})");
  object["elements"] = Json::array({text});
  return object;
}

TEST(CoverComposition, ChecksItsRulesInOrder) {
  struct Case {
    const char* name;
    // Works on the composition in place, so a case can change several fields where one alone would
    // not reach the rule it is after.
    std::function<void(CoverComposition&)> change;
    const char* field;  // nullptr: valid
    const char* message;
  };
  // The return type has to be spelled out: a lambda without it would return the element by value,
  // and the cases would change a copy while the composition stayed valid.
  const auto front = [](CoverComposition& c) -> CoverTextElement& { return std::get<CoverTextElement>(c.elements[0]); };
  const auto image = [](CoverComposition& c) -> CoverImageElement& { return std::get<CoverImageElement>(c.elements[1]); };
  // Each row names the error expected when everything else still passes. The crop {0.5, 0, 0.6, 1}
  // starts inside the surface but ends at 0.5 + 0.6 = 1.1, past the edge; the image crop {0, 0, 1,
  // 0} stays inside but has no height. Rows with a null field are near misses that must be
  // accepted, so a rule made too strict fails here as well.
  const Case cases[] = {
      {"negative bleed", [](auto& c) { c.bleedPt = -1; }, "composition", "Invalid measurements."},
      {"safe margin not finite", [](auto& c) { c.safeMarginPt = kNaN; }, "composition", "Invalid measurements."},
      {"custom paper without caliper", [](auto& c) { c.paperPreset = PrintCoverPaperPreset::custom; },
       "customCaliperPtPerPage", ""},
      {"caliper of 0 with cream paper",
       [](auto& c) {
         // Cream paper needs no caliper of its own, yet one that is given must still be above
         // zero. The check hangs on the value being present, not on the custom preset.
         c.paperPreset = PrintCoverPaperPreset::kdpCream;
         c.customCaliperPtPerPage = 0;
       },
       "customCaliperPtPerPage", ""},
      {"caliper of 0.2 with cream paper is kept",
       [](auto& c) {
         // A usable caliper beside a preset that does not need it is no error, so switching paper
         // need not clear the field first.
         c.paperPreset = PrintCoverPaperPreset::kdpCream;
         c.customCaliperPtPerPage = 0.2;
       },
       nullptr, nullptr},
      {"bad background", [](auto& c) { c.back.background = QStringLiteral("#12345G"); }, "color", "Expected #RRGGBB."},
      {"surface asset not a UUID", [](auto& c) { c.back.assetId = QStringLiteral("cover.png"); }, "assetId",
       "Expected a UUID."},
      {"surface crop outside", [](auto& c) { c.front.crop = {0.5, 0, 0.6, 1}; }, "crop", "Crop must stay within 0..1."},
      {"spine artwork", [](auto& c) { c.spine.assetId = kBackArt; }, "spine.assetId", ""},
      {"element id", [&](auto& c) { front(c).id = QStringLiteral("11111111-2222"); }, "id", "Expected a UUID."},
      {"negative order", [&](auto& c) { front(c).sortOrder = -1; }, "sortOrder", ""},
      {"geometry not finite", [&](auto& c) { front(c).rotationDegrees = kNaN; }, "element", "Geometry must be finite."},
      {"frame at x 1", [&](auto& c) { front(c).x = 1; }, "element", "Frame must overlap its normalized surface."},
      {"frame ending at 0",
       [&](auto& c) {
         // The right edge lies at -0.5 + 0.5 = 0, just touching the left edge of the surface.
         // Touching does not count as overlap, in the same way that x = 1 is refused on the other
         // side.
         front(c).x = -0.5;
         front(c).width = 0.5;
       },
       "element", "Frame must overlap its normalized surface."},
      {"frame reaching in from the left",
       [&](auto& c) {
         // Here the right edge is at -0.2 + 0.5 = 0.3, so part of the frame is on the surface.
         // Elements may run off the cover as long as some of them remains on it.
         front(c).x = -0.2;
         front(c).width = 0.5;
       },
       nullptr, nullptr},
      {"frame without height", [&](auto& c) { front(c).height = 0; }, "element",
       "Frame must overlap its normalized surface."},
      {"opacity above 1", [&](auto& c) { front(c).opacity = 1.5; }, "opacity", ""},
      {"blank text", [&](auto& c) { front(c).text = QStringLiteral(" \n\t "); }, "text", "Text cannot be empty."},
      {"unknown font", [&](auto& c) { front(c).fontKey = QStringLiteral("brushScript"); }, "fontKey",
       "Unsupported font."},
      {"the accessible face", [&](auto& c) { front(c).fontKey = QStringLiteral("openDyslexic"); }, nullptr, nullptr},
      {"font size 0", [&](auto& c) { front(c).fontSizePt = 0; }, "typography", ""},
      {"letter spacing not finite", [&](auto& c) { front(c).letterSpacingPt = kNaN; }, "typography", ""},
      {"text colour", [&](auto& c) { front(c).color = QStringLiteral("red"); }, "color", "Expected #RRGGBB."},
      {"image asset", [&](auto& c) { image(c).assetId = QStringLiteral("art"); }, "assetId", "Expected a UUID."},
      {"image crop", [&](auto& c) { image(c).crop = {0, 0, 1, 0}; }, "crop", "Crop must stay within 0..1."},
      {"ids differing in case", [&](auto& c) { image(c).id = kTextId.toUpper(); }, "element.id", "Duplicate ID."},
      {"orders with a gap", [&](auto& c) { image(c).sortOrder = 2; }, "front.sortOrder",
       "Orders must be unique and contiguous from zero."},
      {"order 0 on the front and on the back",
       [&](auto& c) {
         // Orders are counted per surface. With the image moved to the back, the front holds 0 and
         // the back holds 0, each a complete run; on one surface the same two orders would clash.
         image(c).surface = CoverSurface::back;
         image(c).sortOrder = 0;
       },
       nullptr, nullptr},
      {"manual count 0", [](auto& c) { c.prosePagination = ProseCoverPagination{CoverPageCountMode::manual, {}, 0, {}}; },
       "manualPageCount", ""},
      {"manual without count", [](auto& c) { c.prosePagination = ProseCoverPagination{CoverPageCountMode::manual}; },
       "manualPageCount", ""},
      {"automatic with a count",
       [](auto& c) { c.prosePagination = ProseCoverPagination{CoverPageCountMode::automatic, {}, 120, {}}; },
       "manualPageCount", "Automatic pagination cannot store a manual count."},
      {"draft id", [](auto& c) { c.prosePagination = ProseCoverPagination{.draftId = QStringLiteral("draft")}; },
       "draftId", "Expected a UUID."},
      {"fingerprint",
       [](auto& c) {
         // The page count of 3 is valid, which leaves the fingerprint as the one fault. The mode
         // keeps its automatic default and no manual count is set, so the earlier pagination rules
         // pass.
         c.prosePagination = ProseCoverPagination{.lastCalculated = CoverPaginationCache{QStringLiteral("abc"), 3, {}}};
       },
       "inputFingerprint", ""},
      {"cached page count 0",
       [](auto& c) {
         // The counterpart of the case above: a fingerprint that passes, with a page count below
         // one.
         c.prosePagination = ProseCoverPagination{.lastCalculated = CoverPaginationCache{kFingerprint, 0, {}}};
       },
       "pageCount", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh sample per case keeps one change from leaking into the next row, where it could
    // trigger an earlier rule and hide the one under test.
    CoverComposition composition = sample();
    c.change(composition);
    // Accepted cases have no error to compare, so they stop here; going on would fail the
    // assertion below.
    if (!c.field) {
      EXPECT_NO_THROW(composition.validated());
      continue;
    }
    const auto error = argumentErrorOf([&] { composition.validated(); });
    // ASSERT leaves the whole test function. A case that raises no error ends the table there
    // instead of dereferencing an empty result, and the rows after it do not run.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->field(), c.field);
    EXPECT_EQ(error->detail(), c.message);
  }
}

TEST(CoverComposition, ValidationNormalisesAndCarriesTheOffendingValue) {
  CoverComposition c = sample();
  c.front.background = QStringLiteral("#abcdef");
  c.front.assetId = kFrontArt.toUpper();
  auto& text = std::get<CoverTextElement>(c.elements[0]);
  text.id = kTextId.toUpper();
  text.color = QStringLiteral("#ff00aa");
  // Surrounding white space in the text counts as content and must survive, unlike in the alt text
  // set next, which is trimmed. The blank check looks at the text without changing it.
  text.text = QStringLiteral("  Ash and Ember \n");
  std::get<CoverImageElement>(c.elements[1]).altTextOverride = QStringLiteral("  ");
  c.prosePagination = ProseCoverPagination{CoverPageCountMode::manual, kDraftId.toUpper(), 96,
                                           CoverPaginationCache{kFingerprint.toUpper(), 90, {}}};

  // validated() returns the normalised composition as a new value, and callers must use that
  // result. Colours come back in upper case, ids and fingerprints in lower case.
  const CoverComposition v = c.validated();
  EXPECT_EQ(v.front.background, "#ABCDEF");
  EXPECT_EQ(v.front.assetId, kFrontArt);
  EXPECT_EQ(coverElementBase(v.elements[0]).id, kTextId);
  EXPECT_EQ(std::get<CoverTextElement>(v.elements[0]).color, "#FF00AA");
  EXPECT_EQ(std::get<CoverTextElement>(v.elements[0]).text, "  Ash and Ember \n");  // the text itself is kept
  EXPECT_EQ(std::get<CoverImageElement>(v.elements[1]).altTextOverride, QString());  // blank, yet present
  EXPECT_EQ(v.prosePagination->draftId, kDraftId);
  EXPECT_EQ(v.prosePagination->lastCalculated->inputFingerprint, kFingerprint);
  // Validating twice changes nothing more. The round-trip test leans on this, since it compares a
  // validated composition with one that has been through the rules again while being read.
  EXPECT_EQ(v.validated(), v);

  CoverComposition gap = sample();
  // The front now holds orders 0 and 5. The error carries the orders found on that surface as the
  // text "[0,5]", so a report shows the whole run and not just the element that broke it.
  std::get<CoverImageElement>(gap.elements[1]).sortOrder = 5;
  const auto error = argumentErrorOf([&] { gap.validated(); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->value(), "[0,5]");
  EXPECT_EQ(error->message(), "Orders must be unique and contiguous from zero.");
}

TEST(CoverComposition, WritesVersionTwoWithEveryKeyInOrder) {
  CoverComposition c = sample();
  // Neither this colour nor the padded alt text below goes through validated() first. The output
  // still shows #ABCDEF and trimmed words, so the writer normalises for itself.
  c.front.background = QStringLiteral("#abcdef");
  auto& image = std::get<CoverImageElement>(c.elements[1]);
  image.altTextOverride = QStringLiteral("  A lighthouse at dusk ");
  c.prosePagination = ProseCoverPagination{CoverPageCountMode::manual, kDraftId, 96,
                                           CoverPaginationCache{kFingerprint, 90, Timestamp::fromMillis(1766016000123)}};
  // Comparing the bytes pins what a comparison of parsed objects would miss: the order of the keys
  // and the spelling of numbers. Measurements are written as reals, 9.0 and not 9, while orders
  // and page counts stay integers. Unset values are written as null instead of being dropped, and
  // the spine gets a background but no asset or crop.
  EXPECT_EQ(
      dumpJson(c.toJson()),
      QByteArray(
          R"({"version":2,"paperPreset":"kdpWhite","customCaliperPtPerPage":null,"bleedPt":9.0,"safeMarginPt":18.0,)"
          R"("surfaces":{"front":{"background":"#ABCDEF","assetId":"6f1d2c3b-4a59-4e68-9d7c-8b9a0f1e2d3c",)"
          R"("crop":{"x":0.0,"y":0.0,"width":1.0,"height":1.0}},"back":{"background":"#FFFFFF","assetId":null,)"
          R"("crop":{"x":0.0,"y":0.0,"width":1.0,"height":1.0}},"spine":{"background":"#FFFFFF"}},)"
          R"("elements":[{"id":"11111111-2222-4333-8444-555555555555","type":"text","surface":"front","sortOrder":0,)"
          R"("x":0.1,"y":0.1,"width":0.8,"height":0.2,"rotationDegrees":0.0,"opacity":1.0,"locked":false,)"
          R"("text":"The Lantern Keeper","fontKey":"liberationSerif","fontSizePt":24.0,"lineHeight":1.2,)"
          R"("letterSpacingPt":0.0,"bold":false,"italic":false,"color":"#112233","alignment":"center"},)"
          R"({"id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","type":"image","surface":"front","sortOrder":1,)"
          R"("x":0.1,"y":0.1,"width":0.8,"height":0.8,"rotationDegrees":0.0,"opacity":1.0,"locked":false,)"
          R"("assetId":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","crop":{"x":0.0,"y":0.0,"width":1.0,"height":1.0},)"
          R"("fit":"cover","altTextOverride":"A lighthouse at dusk"}],"showBarcodeGuide":true,)"
          R"("prosePagination":{"mode":"manual","draftId":"12345678-90ab-4cde-8f01-234567890abc",)"
          R"("manualPageCount":96,"lastCalculated":{"inputFingerprint":")" +
          kFingerprint.toLatin1() + R"(","pageCount":90,"calculatedAt":"2025-12-18T00:00:00.123Z"}}})"));

  // The reference points into c, so the next toJson() sees the change. Blank alt text is written
  // as null, the same as having none.
  image.altTextOverride = QStringLiteral(" ");
  EXPECT_TRUE(c.toJson()["elements"][1]["altTextOverride"].is_null());
  // The writer puts a text colour in upper case too, though before validation the spellings differ.
  CoverComposition lower = c;
  std::get<CoverTextElement>(lower.elements[0]).color = QStringLiteral("#ff00aa");
  EXPECT_EQ(lower.toJson()["elements"][0]["color"], "#FF00AA");
  CoverComposition upper = c;
  std::get<CoverTextElement>(upper.elements[0]).color = QStringLiteral("#FF00AA");
  // Equality compares the strings as they are spelled, so two compositions that would write the
  // same JSON can still differ. Validate both sides before comparing when case should not matter.
  EXPECT_NE(lower, upper);
  EXPECT_EQ(lower.validated(), upper.validated());
  // The time is written with as many digits as it needs: 123 milliseconds gave .123 above, while
  // 123456 microseconds give .123456. Cutting it to milliseconds would lose the last three.
  c.prosePagination->lastCalculated->calculatedAt = Timestamp::fromMicros(1766016000123456);
  EXPECT_EQ(c.toJson()["prosePagination"]["lastCalculated"]["calculatedAt"], "2025-12-18T00:00:00.123456Z");
}

TEST(CoverComposition, ReadsWhatItWrote) {
  CoverComposition c = sample();
  c.paperPreset = PrintCoverPaperPreset::custom;
  c.customCaliperPtPerPage = 0.25;
  // Zero bleed is allowed; the lower limit refuses negative values. Together with the caliper of
  // 0.25 for custom paper, this moves the measurements off their defaults, so a key the reader
  // ignored would show.
  c.bleedPt = 0;
  c.showBarcodeGuide = false;
  auto& text = std::get<CoverTextElement>(c.elements[0]);
  text.text = QStringLiteral("Line one\nline two\n");
  text.bold = true;
  text.rotationDegrees = -90;
  text.letterSpacingPt = 0.5;
  text.alignment = CoverTextAlignment::right;
  auto& image = std::get<CoverImageElement>(c.elements[1]);
  // The crop ends at 0.25 + 0.75 = 1 across, exactly on the edge, which is still within the range.
  image.crop = {0.25, 0, 0.75, 0.5};
  image.fit = CoverImageFit::contain;
  image.locked = true;
  image.opacity = 0.4;
  image.altTextOverride = QStringLiteral("A lighthouse");
  // The time is 17000 seconds and one microsecond after the epoch, 1970-01-01T04:43:20.000001Z. A
  // reader or writer that rounds to milliseconds would drop that last digit and break the
  // comparison.
  c.prosePagination = ProseCoverPagination{CoverPageCountMode::automatic, kDraftId, std::nullopt,
                                           CoverPaginationCache{kFingerprint, 212, Timestamp::fromMicros(17000000001)}};
  // The comparison needs the normalised form on both sides, because writing and reading normalise
  // too. An unvalidated composition could come back different without anything being lost.
  const CoverComposition valid = c.validated();
  EXPECT_EQ(CoverComposition::fromJson(valid.toJson()), valid);

  // Takes the same composition through text as well, so serialising and parsing are covered along
  // with the object conversion. fromJsonString() returns an optional, and an empty one would not
  // equal the value.
  const FixedLayoutPrintCoverValue value{valid};
  EXPECT_EQ(FixedLayoutPrintCoverValue::fromJsonString(value.toJsonString()), value);
}

TEST(CoverComposition, ReadsStrictlyWithTheFirstProblemReported) {
  struct Case {
    const char* name;
    Json object;
    const char* field;
    const char* message;
  };
  // Replaces or adds one top-level key in an otherwise readable object, so the expected error can
  // come from that key alone.
  const auto with = [](const char* key, Json value) {
    Json o = versionTwo();
    o[key] = std::move(value);
    return o;
  };
  const auto withElement = [](const char* element) { return versionTwo(parseJson(QByteArray(element))); };
  const auto withPagination = [&](const char* pagination) {
    return with("prosePagination", parseJson(QByteArray(pagination)));
  };
  // Where a row has several faults, the expected field shows which check runs first. Version 2
  // with empty surfaces and no elements reports elements, so both containers are looked for before
  // the front is. Names are matched exactly: "Front" is not a surface. The order
  // 18446744073709551615 is a whole number but exceeds a signed 64-bit integer, whose top is
  // 9223372036854775807. In the last row the orders are 0 and 1, so the repeated id is the one
  // rule broken.
  const Case cases[] = {
      {"version 3", with("version", 3), "version", ""},
      {"version as text", with("version", "2"), "version", ""},
      {"no surfaces", parseJson(R"({"version": 2, "elements": []})"), "surfaces", "Expected an object."},
      {"no elements", parseJson(R"({"version": 2, "surfaces": {}})"), "elements", "Expected a list."},
      {"surfaces before elements", parseJson(R"({"version": 2})"), "surfaces", "Expected an object."},
      {"unknown paper", with("paperPreset", "glossy"), "paperPreset", "Unsupported value."},
      {"caliper as text", with("customCaliperPtPerPage", "0.2"), "customCaliperPtPerPage", "Expected a number."},
      {"bleed as text", with("bleedPt", "9"), "bleedPt", "Expected a number."},
      {"front missing", with("surfaces", parseJson(R"({"back": {}, "spine": {}})")), "front", "Expected an object."},
      {"background a number", with("surfaces", parseJson(R"({"front": {"background": 5}, "back": {}, "spine": {}})")),
       "color", "Expected #RRGGBB."},
      {"asset id a number", with("surfaces", parseJson(R"({"front": {"assetId": 7}, "back": {}, "spine": {}})")),
       "assetId", "Expected a UUID string."},
      {"asset id not a UUID", with("surfaces", parseJson(R"({"front": {"assetId": "x"}, "back": {}, "spine": {}})")),
       "assetId", "Expected a UUID."},
      {"crop a list", with("surfaces", parseJson(R"({"front": {"crop": []}, "back": {}, "spine": {}})")), "crop",
       "Expected an object."},
      {"spine artwork",
       with("surfaces", parseJson(R"({"front": {}, "back": {},
            "spine": {"assetId": "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"}})")),
       "spine.assetId", ""},
      {"element not an object", with("elements", parseJson("[3]")), "element", "Expected an object."},
      {"type missing", withElement(R"({"type": null})"), "type", "Unsupported value."},
      {"type unknown, checked before the id", withElement(R"({"type": "shape", "id": 4})"), "type",
       "Unsupported value."},
      {"id missing", withElement(R"({"id": null})"), "id", "Expected a string."},
      {"surface unknown", withElement(R"({"surface": "Front"})"), "surface", "Unsupported value."},
      {"sort order with a fraction", withElement(R"({"sortOrder": 2.5})"), "sortOrder", "Expected an integer."},
      {"sort order as text", withElement(R"({"sortOrder": "0"})"), "sortOrder", "Expected an integer."},
      {"sort order beyond the integers", withElement(R"({"sortOrder": 18446744073709551615})"), "sortOrder",
       "Expected an integer."},
      {"x missing", withElement(R"({"x": null})"), "x", "Expected a number."},
      {"opacity as text", withElement(R"({"opacity": "1"})"), "opacity", "Expected a number."},
      {"locked as text", withElement(R"({"locked": "yes"})"), "locked", "Expected a boolean."},
      {"font size missing", withElement(R"({"fontSizePt": null})"), "fontSizePt", "Expected a number."},
      {"alignment missing", withElement(R"({"alignment": null})"), "alignment", "Unsupported value."},
      {"image without asset", withElement(R"({"type": "image"})"), "assetId", "Expected a string."},
      {"fit unknown", withElement(R"({"type": "image", "assetId": "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
            "fit": "stretch"})"),
       "fit", "Unsupported value."},
      {"alt text a number", withElement(R"({"type": "image", "assetId": "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
            "altTextOverride": 5})"),
       "text", "Expected a string."},
      {"guide as text", with("showBarcodeGuide", "true"), "showBarcodeGuide", "Expected a boolean."},
      {"pagination a list", with("prosePagination", Json::array()), "prosePagination", "Expected an object."},
      {"mode unknown", withPagination(R"({"mode": "sometimes"})"), "mode", "Unsupported value."},
      {"draft id a number", withPagination(R"({"draftId": 12})"), "draftId", "Expected a UUID string."},
      {"manual count with a fraction", withPagination(R"({"mode": "manual", "manualPageCount": 1.5})"),
       "manualPageCount", "Expected an integer."},
      {"cache a list", withPagination(R"({"lastCalculated": []})"), "lastCalculated", "Expected an object."},
      {"fingerprint missing", withPagination(R"({"lastCalculated": {"pageCount": 3, "calculatedAt": "2026-01-01"}})"),
       "inputFingerprint", "Expected a string."},
      {"timestamp unreadable",
       withPagination(R"({"lastCalculated": {"inputFingerprint": "ab", "pageCount": 3, "calculatedAt": "yesterday"}})"),
       "calculatedAt", "Expected an ISO-8601 timestamp."},
      {"duplicate ids checked last",
       with("elements", Json::array({versionTwo()["elements"][0], versionTwo({{"sortOrder", 1}})["elements"][0]})),
       "element.id", "Duplicate ID."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // fromJson() applies the composition rules itself: the duplicate id, a fault no single element
    // shows, is thrown from here without a call to validated().
    const auto error = argumentErrorOf([&] { CoverComposition::fromJson(c.object); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->field(), c.field);
    EXPECT_EQ(error->detail(), c.message);
  }
}

TEST(CoverComposition, ReaderDefaultsAndLenienceWithinTheRules) {
  // Null for an optional key such as the rotation means its default, whereas null for a required
  // key is an error. Keys the reader does not know, here and at the top level below, are skipped.
  Json object = versionTwo({{"sortOrder", 2.0}, {"rotationDegrees", nullptr}, {"note", "ignored"}});
  // Puts the order back to zero, since a lone element with order 2 would break the run. Written as
  // 0.0 it also shows that a real with no fraction is taken as an integer, while 2.5 is refused.
  object["elements"][0]["sortOrder"] = 0.0;
  object["unknownKey"] = Json::array();
  // The ids are given in upper case and expected in lower case. The frame reaches from -0.2 to
  // 0.3, and order 0 is free because the back counts on its own.
  object["elements"].push_back(parseJson(R"({"id": "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE", "type": "image",
      "surface": "back", "sortOrder": 0, "x": -0.2, "y": 0, "width": 0.5, "height": 1,
      "assetId": "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "altTextOverride": "   "})"));
  // The mode is left out and becomes automatic. The time 10:00:00.5 at two hours ahead of UTC is
  // 08:00:00.500Z, so the offset is applied and not just discarded.
  object["prosePagination"] = parseJson(R"({"lastCalculated": {"inputFingerprint": ")" + kFingerprint.toLatin1() +
                                        R"(", "pageCount": 2.0, "calculatedAt": "2026-03-01T10:00:00.5+02:00"}})");
  const CoverComposition c = CoverComposition::fromJson(object);

  EXPECT_EQ(c.paperPreset, PrintCoverPaperPreset::kdpWhite);
  EXPECT_EQ(c.bleedPt, 9);
  EXPECT_EQ(c.safeMarginPt, 18);
  EXPECT_TRUE(c.showBarcodeGuide);
  const auto& text = std::get<CoverTextElement>(c.elements[0]);
  EXPECT_EQ(text.sortOrder, 0);
  EXPECT_EQ(text.rotationDegrees, 0);
  EXPECT_EQ(text.opacity, 1);
  EXPECT_EQ(text.letterSpacingPt, 0);
  EXPECT_FALSE(text.bold || text.italic || text.locked);
  const auto& image = std::get<CoverImageElement>(c.elements[1]);
  EXPECT_EQ(image.id, kImageId);
  EXPECT_EQ(image.assetId, kBackArt);
  EXPECT_EQ(image.fit, CoverImageFit::cover);
  EXPECT_EQ(image.crop, PrintCoverCrop{});
  // Blank alt text in the JSON is read as none at all, whereas validated() on a composition in
  // memory keeps it present but empty.
  EXPECT_FALSE(image.altTextOverride);
  EXPECT_EQ(c.prosePagination->mode, CoverPageCountMode::automatic);
  EXPECT_EQ(c.prosePagination->lastCalculated->pageCount, 2);
  EXPECT_EQ(c.prosePagination->lastCalculated->calculatedAt.toIso(), "2026-03-01T08:00:00.500Z");

  // Read by itself, an element may have order 2. Whether the orders form a run is a question for
  // the whole composition, so it is not asked here.
  EXPECT_EQ(CoverTextElement::fromJson(versionTwo({{"sortOrder", 2.0}})["elements"][0]).sortOrder, 2);
}

TEST(CoverComposition, TheEmptyObjectIsABlankVersionOneCover) {
  // Without a version, or with a null one, the object is taken as version 1, where neither
  // surfaces nor elements are required. Spine text made of blanks adds no element, so all three
  // inputs give the default composition.
  const CoverComposition c = readText("{}");
  EXPECT_EQ(c, CoverComposition{});
  EXPECT_TRUE(c.elements.empty());
  EXPECT_EQ(c.front.background, "#FFFFFF");
  EXPECT_EQ(readText(R"({"version": null})"), CoverComposition{});
  EXPECT_EQ(readText(R"({"version": 1, "spineText": "  "})"), CoverComposition{});
}

TEST(CoverComposition, MigratesAVersionOneCover) {
  const CoverComposition c = readText(
      R"({"version": 1, "paperPreset": "custom", "customCaliperPtPerPage": 0.2, "bleedPt": 0, "safeMarginPt": 12,
          "frontAssetId": "6F1D2C3B-4A59-4E68-9D7C-8B9A0F1E2D3C", "frontCrop": {"x": 0.25, "width": 0.75},
          "backAssetId": "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "frontBackground": "#aabbcc",
          "backBackground": "#102030", "spineBackground": "#0000ff", "spineText": " Salt and Ember ",
          "spineTextColor": "#ffffff", "spineFontSizePt": 14, "showBarcodeGuide": false})");
  EXPECT_EQ(c.paperPreset, PrintCoverPaperPreset::custom);
  EXPECT_EQ(c.customCaliperPtPerPage, 0.2);
  EXPECT_EQ(c.bleedPt, 0);
  EXPECT_EQ(c.safeMarginPt, 12);
  // Version 1 keeps its surface values in flat keys. The crop gives just x and width; y and height
  // fill in as 0 and 1, making {0.25, 0, 0.75, 1}.
  EXPECT_EQ(c.front, (CoverSurfaceSpec{QStringLiteral("#AABBCC"), kFrontArt, {0.25, 0, 0.75, 1}}));
  EXPECT_EQ(c.back, (CoverSurfaceSpec{QStringLiteral("#102030"), kBackArt, {}}));
  EXPECT_EQ(c.spine, (CoverSurfaceSpec{QStringLiteral("#0000FF"), std::nullopt, {}}));
  EXPECT_FALSE(c.showBarcodeGuide);
  EXPECT_FALSE(c.prosePagination);
  ASSERT_EQ(c.elements.size(), 1u);
  const auto& spine = std::get<CoverTextElement>(c.elements[0]);
  CoverTextElement expected;
  // Assigns the shared base part alone and leaves the text fields at their defaults. The migrated
  // text covers the whole spine from 0, 0 at size 1 by 1 and is turned by 90 degrees. The id is
  // copied from the result because the next test checks its value.
  static_cast<CoverElementBase&>(expected) = {spine.id, CoverSurface::spine, 0, 0, 0, 1, 1, 90, 1, false};
  // Migration trims the spine text, though validation of a version-2 text element keeps its outer
  // blanks.
  expected.text = QStringLiteral("Salt and Ember");
  expected.fontSizePt = 14;
  expected.color = QStringLiteral("#FFFFFF");
  EXPECT_EQ(spine, expected);
  EXPECT_TRUE(isCoverUuid(spine.id));

  // The reported field is the surface's own assetId and not the version-1 key frontAssetId, so
  // both versions share one error for a bad asset.
  const auto error = argumentErrorOf([] { readText(R"({"frontAssetId": "front.png"})"); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->field(), "assetId");
  EXPECT_EQ(error->message(), "Expected a UUID.");
}

// The ids below were computed by fixtures/v1_stable_id.py, apart from the studio's code.
TEST(CoverComposition, VersionOneSpineTextKeepsAStableId) {
  struct Case {
    const char* json;
    const char* id;
  };
  // The ids are fixed values on purpose: a change in how they are computed would give covers
  // already stored a new spine id on their next load. Key order must not matter but values must,
  // down to a crop width of 0.74 instead of 0.75. The last row covers what a rewritten serialiser
  // could easily spell differently: accented letters, a dash, a tab, a very small real and a large
  // integer.
  const Case cases[] = {
      {R"({"spineText": "The Lantern Keeper"})", "4569427c-9c79-51d0-a19b-1ade1e0e5c8c"},
      {R"({"version": 1, "paperPreset": "kdpCream", "bleedPt": 9.0, "safeMarginPt": 18, "spineText": "Salt and Ember",
           "spineTextColor": "#1a2b3c", "spineFontSizePt": 12.5, "frontCrop": {"y": 0, "x": 0.25, "width": 0.75}})",
       "e5ac9c85-7424-5689-ab36-238b6f3fdc55"},
      // The same object with its keys in another order.
      {R"({"frontCrop": {"width": 0.75, "x": 0.25, "y": 0}, "spineFontSizePt": 12.5, "spineTextColor": "#1a2b3c",
           "spineText": "Salt and Ember", "safeMarginPt": 18, "bleedPt": 9.0, "paperPreset": "kdpCream", "version": 1})",
       "e5ac9c85-7424-5689-ab36-238b6f3fdc55"},
      // One value changed deep inside.
      {R"({"version": 1, "paperPreset": "kdpCream", "bleedPt": 9.0, "safeMarginPt": 18, "spineText": "Salt and Ember",
           "spineTextColor": "#1a2b3c", "spineFontSizePt": 12.5, "frontCrop": {"y": 0, "x": 0.25, "width": 0.74}})",
       "67ad7fb0-058a-5784-a489-a1e67b26c640"},
      {R"({"spineText": "Caf\u00e9 \u2014 Nocturne\tII/III", "spineFontSizePt": 1e-7, "bleedPt": 100000})",
       "3efd7db1-20cd-53f5-aff8-739715eb0081"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const CoverComposition first = readText(c.json);
    ASSERT_EQ(first.elements.size(), 1u);
    EXPECT_EQ(coverElementBase(first.elements[0]).id, c.id);
    EXPECT_EQ(readText(c.json), first);  // every load
  }
  // A whole real and an integer of the same value are different objects.
  EXPECT_NE(coverStableElementId(parseJson(R"({"spineText": "A", "bleedPt": 9})")),
            coverStableElementId(parseJson(R"({"spineText": "A", "bleedPt": 9.0})")));
}

TEST(CoverComposition, CopiesReplaceOrClearFields) {
  CoverComposition c = sample();
  c.customCaliperPtPerPage = 0.2;
  c.prosePagination = ProseCoverPagination{CoverPageCountMode::manual, kDraftId, 80,
                                           CoverPaginationCache{kFingerprint, 90, {}}};
  // An empty set of changes must keep the optional fields that are filled in, so the caliper and
  // pagination are set beforehand.
  EXPECT_EQ(c.copyWith({}), c);
  // Leaving a field out keeps it, and cleared() empties it. The two need separate spellings
  // because the optional fields can themselves be empty, so an empty value alone could not say
  // which is meant.
  const CoverComposition cleared = c.copyWith({.customCaliperPtPerPage = qv::cleared<double>(),
                                               .bleedPt = 3,
                                               .prosePagination = qv::cleared<ProseCoverPagination>()});
  EXPECT_FALSE(cleared.customCaliperPtPerPage);
  EXPECT_FALSE(cleared.prosePagination);
  EXPECT_EQ(cleared.bleedPt, 3);
  EXPECT_EQ(cleared.elements, c.elements);

  EXPECT_FALSE(c.front.copyWith({.assetId = qv::cleared<QString>()}).assetId);
  EXPECT_EQ(c.front.copyWith({.background = QStringLiteral("#000000")}).assetId, kFrontArt);

  // Going back to automatic takes the manual count away in the same copy, since validation refuses
  // an automatic mode that still stores one.
  const ProseCoverPagination p = c.prosePagination->copyWith({.mode = CoverPageCountMode::automatic,
                                                              .draftId = qv::cleared<QString>(),
                                                              .manualPageCount = qv::cleared<std::int64_t>(),
                                                              .lastCalculated = qv::cleared<CoverPaginationCache>()});
  EXPECT_EQ(p, ProseCoverPagination{});

  const auto& image = std::get<CoverImageElement>(c.elements[1]);
  // The new text is wrapped in an optional of its own because the field can be absent; a plain
  // number such as x needs no wrapping.
  const CoverImageElement withAlt = image.copyWith({.x = 0.3, .altTextOverride = std::optional(QStringLiteral("Sea"))});
  EXPECT_EQ(withAlt.x, 0.3);
  EXPECT_EQ(withAlt.altTextOverride, "Sea");
  EXPECT_FALSE(withAlt.copyWith({.altTextOverride = qv::cleared<QString>()}).altTextOverride);
  const auto& text = std::get<CoverTextElement>(c.elements[0]);
  // Copying an element does not look at its neighbours, so order 4 is accepted here; in the sample
  // it would leave a gap that validation reports.
  EXPECT_EQ(text.copyWith({.sortOrder = 4, .bold = true}).sortOrder, 4);
  EXPECT_TRUE(text.copyWith({.bold = true}).bold);
}

TEST(CoverComposition, EqualityAndHashCoverEveryField) {
  const CoverComposition a = sample();
  CoverComposition b = sample();
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  // Changes one flag inside one element, so equality and hash must both reach into the list.
  // Different hashes are not promised for unequal values in general; this checks that the flag
  // takes part.
  std::get<CoverTextElement>(b.elements[0]).italic = true;
  EXPECT_NE(a, b);
  EXPECT_NE(qHash(a), qHash(b));

  // An element of another kind is never equal, even with the same frame.
  const CoverElement text = textElement(kTextId, CoverSurface::front, 0);
  const CoverElement image = imageElement(kTextId, CoverSurface::front, 0, kBackArt);
  EXPECT_NE(text, image);
  // Wraps the second element in the variant too, so both sides go through the same hash and equal
  // contents built separately must agree.
  EXPECT_EQ(qHash(text), qHash(CoverElement(textElement(kTextId, CoverSurface::front, 0))));

  CoverComposition c = sample();
  // The sort orders inside the elements are unchanged; just their places in the list are swapped.
  c.elements = {a.elements[1], a.elements[0]};
  EXPECT_NE(c, a);  // list order counts
}

TEST(CoverComposition, ListsTheAssetsInUseOnce) {
  CoverComposition c;
  c.back.assetId = kBackArt;
  c.front.assetId = kFrontArt;
  const QString third = QStringLiteral("33333333-3333-4333-8333-333333333333");
  c.elements = {imageElement(kImageId, CoverSurface::back, 0, third),
                imageElement(QStringLiteral("bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb"), CoverSurface::front, 0, kFrontArt),
                textElement(kTextId, CoverSurface::front, 1),
                imageElement(QStringLiteral("cccccccc-cccc-4ccc-8ccc-cccccccccccc"), CoverSurface::front, 2, third)};
  // The front comes first although the back was set before it, followed by the artwork of the
  // elements in list order. The front art used again by an element and the second use of the third
  // asset add nothing, and the text element has no asset, which leaves three ids.
  EXPECT_EQ(c.assetIds(), (std::vector<QString>{kFrontArt, kBackArt, third}));
  EXPECT_TRUE(CoverComposition{}.assetIds().empty());
}

TEST(FixedLayoutPrintCoverValue, ReadsTheDocumentText) {
  // No text, empty text and blank text all mean that no cover is stored and raise no error. An
  // empty object is different: it gives a value holding the default composition.
  EXPECT_FALSE(FixedLayoutPrintCoverValue::fromJsonString(std::nullopt));
  EXPECT_FALSE(FixedLayoutPrintCoverValue::fromJsonString(QString()));
  EXPECT_FALSE(FixedLayoutPrintCoverValue::fromJsonString(QStringLiteral(" \n\t")));
  EXPECT_EQ(FixedLayoutPrintCoverValue::fromJsonString(QStringLiteral("{}"))->composition, CoverComposition{});
  try {
    FixedLayoutPrintCoverValue::fromJsonString(QStringLiteral("[1, 2]"));
    // Reached when nothing was thrown. The try block is spelled out because EXPECT_THROW would
    // check the type of the error but not its message.
    ADD_FAILURE() << "a list was read";
  } catch (const FormatError& error) {
    EXPECT_EQ(error.message(), "Print-cover settings must be an object.");
  }
  // Text that is not JSON, or not an object, is a FormatError; an object whose content breaks a
  // rule, such as version 3, is an ArgumentError. Callers that catch one do not thereby catch
  // both.
  EXPECT_THROW(FixedLayoutPrintCoverValue::fromJsonString(QStringLiteral("{\"version\": 2,")), FormatError);
  EXPECT_THROW(FixedLayoutPrintCoverValue::fromJsonString(QStringLiteral(R"({"version": 3})")), ArgumentError);

  CoverComposition invalid = sample();
  // Writing checks the rules as well, so an invalid composition throws here instead of reaching
  // the stored text, where the next read would refuse it.
  invalid.bleedPt = -2;
  EXPECT_THROW(FixedLayoutPrintCoverValue{invalid}.toJsonString(), ArgumentError);
  EXPECT_TRUE(FixedLayoutPrintCoverValue{sample()}.toJsonString().startsWith(QStringLiteral("{\"version\":2,")));
}

}  // namespace
}  // namespace qv::test::cover_composition_test
