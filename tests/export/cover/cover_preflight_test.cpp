// Cover preflight: which findings a cover gives, in which order, with which codes, severities and
// words, and that a cover that cannot be measured is reported rather than thrown.

#include "export/cover/cover_preflight.h"
#include "export/cover/cover_render_document.h"
#include "platform/json/json.h"
#include "tests/export/cover/cover_composition_support.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace qv::test::cover_preflight_test {
namespace {

// quietDocument gives kElementId to its front text and kSecondId to its back text. Ids must be
// unique within a composition, because a repeated id makes the whole cover invalid and hides the
// other findings. A test that wants kSecondId for its own element therefore renames the back text
// first.
const QString kElementId = QStringLiteral("11111111-2222-4333-8444-555555555555");
const QString kSecondId = QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");

// Encodes a flat picture as a PNG in memory. Its pixel size is what matters to the tests, since
// resolution is worked out from pixels and printed inches.
QByteArray pngOf(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // A new QImage holds uninitialised pixels, so it is filled before it is encoded.
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Encoded once, on the first call, and shared by the tests as a constant. On the 6 x 9 inch trim
// the picture is sharp enough uncropped, so a low resolution finding has to come from a crop or a
// frame.
const QByteArray& artwork2000x3000() {
  static const QByteArray bytes = pngOf(2000, 3000);
  return bytes;
}

// A 6 x 9 inch cover of 200 pages with an ISBN and a front text inside the safe area, so that nothing
// is reported until a test changes something.
CoverRenderDocument quietDocument() {
  CoverRenderDocument d;
  d.id = QStringLiteral("book-7");
  d.title = QStringLiteral("The Lantern Keeper");
  // The barcode guide is on unless a test turns it off, so without an ISBN this document would
  // report missing_barcode_isbn.
  d.isbn = QStringLiteral("9780000000002");
  d.trimWidthPt = 432;
  d.trimHeightPt = 648;
  // 200 pages lie above both limits tested below: 24 for the book and 80 for spine text on KDP
  // paper.
  d.pageCount = 200;
  CoverTextElement front = textElement(kElementId, CoverSurface::front, 0, QStringLiteral("Title"));
  CoverTextElement back = textElement(kSecondId, CoverSurface::back, 0, QStringLiteral("Blurb"));
  // One text on each cover keeps both from being reported as empty. The order matters to the
  // tests: textAt(d, 0) is the front text and textAt(d, 1) the back text.
  d.composition.elements = {front, back};
  return d;
}

// Keeps order and repeats, so a comparison with the result checks how many findings there are and
// their sequence as well as their codes.
std::vector<std::string> codesOf(const std::vector<CoverCompositionIssue>& issues) {
  std::vector<std::string> codes;
  for (const CoverCompositionIssue& issue : issues) codes.push_back(issue.code.toStdString());
  return codes;
}

std::vector<std::string> codesFor(const CoverRenderDocument& d) { return codesOf(CoverCompositionPreflight::run(d)); }

// Returns a reference into the document, so that tests edit the element in place. The index is not
// checked, std::get throws when the element is an image, and adding elements may leave an earlier
// reference dangling.
CoverTextElement& textAt(CoverRenderDocument& d, std::size_t index) {
  return std::get<CoverTextElement>(d.composition.elements[index]);
}

TEST(CoverPreflight, AQuietCoverHasNoFindings) { EXPECT_TRUE(CoverCompositionPreflight::run(quietDocument()).empty()); }

// An invalid composition ends the checks early. The document also has no pages and no ISBN, each
// of which gives a finding in other tests, yet a single issue comes back.
TEST(CoverPreflight, AnInvalidCompositionIsTheOnlyFinding) {
  CoverRenderDocument d = quietDocument();
  d.pageCount = 0;
  d.isbn.reset();
  // The back text takes the id of the front text, and this duplicate is what makes the composition
  // invalid.
  textAt(d, 1).id = kElementId.toUpper();
  const auto issues = CoverCompositionPreflight::run(d);
  ASSERT_EQ(issues.size(), 1u);
  // Compares the whole issue: the owner is the document's id, and surface and element stay empty
  // because the fault belongs to the cover as a whole.
  EXPECT_EQ(issues[0], (CoverCompositionIssue{QStringLiteral("invalid_composition"), PrintCoverIssueSeverity::error,
                                              QStringLiteral("The cover composition is invalid."),
                                              QStringLiteral("book-7"), std::nullopt, std::nullopt}));
}

// Tests both sides of each limit. No pages has a code of its own, 1 to 23 pages are too few and 24
// are enough. Spine text needs 80 pages on the KDP papers, while custom paper has no such limit:
// the same 79 pages pass there.
TEST(CoverPreflight, PageCountsAndSpineText) {
  struct Case {
    std::int64_t pages;
    bool spineText;
    PrintCoverPaperPreset paper;
    std::vector<std::string> codes;
  };
  const auto white = PrintCoverPaperPreset::kdpWhite;
  const Case cases[] = {
      {0, false, white, {"no_interior_pages"}},
      {1, false, white, {"low_page_count"}},
      {23, false, white, {"low_page_count"}},
      {24, false, white, {}},
      {79, true, white, {"kdp_spine_text_page_count"}},
      {80, true, white, {}},
      {79, true, PrintCoverPaperPreset::custom, {}},
      {60, true, PrintCoverPaperPreset::kdpCream, {"kdp_spine_text_page_count"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages << " pages, spine text " << c.spineText);
    CoverRenderDocument d = quietDocument();
    d.pageCount = c.pages;
    d.composition.paperPreset = c.paper;
    d.composition.customCaliperPtPerPage = 0.25;
    if (c.spineText) {
      CoverTextElement spine = textElement(QStringLiteral("cccccccc-cccc-4ccc-8ccc-cccccccccccc"), CoverSurface::spine,
                                           0, QStringLiteral("T"));
      // Small type turned by 90 degrees runs along the spine, so that the text fits even a thin
      // one. 79 white pages give about 12.8 pt, taking 32.4288 pt for 200 pages. An overflow would
      // add a second code to the row.
      spine.fontSizePt = 8;
      spine.x = 0;
      spine.width = 1;
      spine.y = 0.3;
      spine.height = 0.4;
      spine.rotationDegrees = 90;
      // The frame spans the full width of the spine, so a zero margin is needed to keep it inside
      // the safe area.
      d.composition.safeMarginPt = 0;
      d.composition.elements.push_back(spine);
    }
    EXPECT_EQ(codesFor(d), c.codes);
  }
}

// Without elements the front is reported before the back, and the spine not at all, as a plain
// spine is acceptable.
TEST(CoverPreflight, EmptyCoversButNeverAnEmptySpine) {
  CoverRenderDocument d = quietDocument();
  d.composition.elements.clear();
  const auto issues = CoverCompositionPreflight::run(d);
  ASSERT_EQ(codesOf(issues), (std::vector<std::string>{"empty_front_surface", "empty_back_surface"}));
  EXPECT_EQ(issues[0].message, "The front cover contains only its background color.");
  EXPECT_EQ(issues[0].surface, CoverSurface::front);
  EXPECT_EQ(issues[1].message, "The back cover contains only its background color.");
  EXPECT_EQ(issues[1].severity, PrintCoverIssueSeverity::warning);

  // Artwork counts as content, so the back is no longer empty. It brings a safe area finding
  // instead, because it fills the surface up to its edges.
  d.composition.back.assetId = kBackArt;
  d.assets = {{kBackArt, QStringLiteral("Sea"), artwork2000x3000()}};
  EXPECT_EQ(codesFor(d), (std::vector<std::string>{"empty_front_surface", "image_crosses_safe_area"}));
}

// Artwork set on a surface is checked for its bytes first. When they are missing or unreadable,
// that finding replaces those for resolution and alt text: the rows without bytes have no alt text
// either, yet do not report it. The safe area finding closes each row, as it depends on placement
// and not on the picture.
TEST(CoverPreflight, SurfaceArtworkResolutionAndAltText) {
  struct Case {
    const char* name;
    PrintCoverCrop crop;
    std::optional<QString> altText;
    std::optional<QByteArray> bytes;
    std::vector<std::string> codes;
  };
  const QByteArray notAPicture("Chapter one. The lighthouse keeper woke before the gulls.\n");
  // The cut-off picture keeps its first 60 bytes. The PNG signature and header chunk take 8 + 25 =
  // 33 of them, so the size is still there while the pixel data is not complete. A readable header
  // is thus not enough to pass.
  const Case cases[] = {
      // 2000 px over 6 in and 3000 px over 9 in: 333.3 dpi both ways.
      {"whole image", {}, QStringLiteral("A lighthouse"), artwork2000x3000(), {"image_crosses_safe_area"}},
      {"half the width: 166.7 dpi across", {0, 0, 0.5, 1}, QStringLiteral("A lighthouse"), artwork2000x3000(),
       {"low_image_resolution", "image_crosses_safe_area"}},
      {"no alt text", {}, std::nullopt, artwork2000x3000(), {"missing_image_alt_text", "image_crosses_safe_area"}},
      {"blank alt text", {}, QStringLiteral(" \t"), artwork2000x3000(),
       {"missing_image_alt_text", "image_crosses_safe_area"}},
      {"no bytes", {}, std::nullopt, std::nullopt, {"missing_image_asset", "image_crosses_safe_area"}},
      {"empty bytes", {}, std::nullopt, QByteArray(), {"missing_image_asset", "image_crosses_safe_area"}},
      {"a text file", {}, std::nullopt, notAPicture, {"corrupt_image_asset", "image_crosses_safe_area"}},
      {"a cut-off picture", {}, std::nullopt, artwork2000x3000().left(60),
       {"corrupt_image_asset", "image_crosses_safe_area"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoverRenderDocument d = quietDocument();
    d.composition.front.assetId = kFrontArt;
    d.composition.front.crop = c.crop;
    d.assets = {{kFrontArt, c.altText, c.bytes}};
    const auto issues = CoverCompositionPreflight::run(d);
    EXPECT_EQ(codesOf(issues), c.codes);
    for (const CoverCompositionIssue& issue : issues) {
      EXPECT_EQ(issue.surface, CoverSurface::front);
      // Surface artwork is not an element, so its findings name the surface alone.
      EXPECT_FALSE(issue.elementId);
    }
  }

  // Here the artwork id has no entry in the assets at all, unlike the rows above, whose entry
  // merely lacks bytes. It must be reported as an error too, and come first.
  CoverRenderDocument unknown = quietDocument();
  unknown.composition.front.assetId = kFrontArt;
  const auto issues = CoverCompositionPreflight::run(unknown);
  ASSERT_FALSE(issues.empty());
  EXPECT_EQ(issues[0].message, "Cover artwork is unavailable.");
  EXPECT_EQ(issues[0].severity, PrintCoverIssueSeverity::error);
}

// An image element is measured by its own frame instead of the whole surface. Its alt text
// override wins whenever it is set, even when blank: an empty string hides the asset's "Gulls" and
// counts as missing, whereas nullopt falls back to the asset.
TEST(CoverPreflight, ImageElementsUseTheirFrameCropAndOverride) {
  struct Case {
    const char* name;
    double width;  // of the frame, as a fraction; the frame stays inside the safe area
    std::optional<QString> altTextOverride;
    std::optional<QString> assetAltText;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      // 2000 px over 0.5 x 432 pt = 3 in: 666.7 dpi; 3000 px over 0.5 x 648 pt = 4.5 in: 666.7 dpi.
      {"small frame", 0.5, std::nullopt, QStringLiteral("Gulls"), {}},
      {"override replaces the asset's text", 0.5, QStringLiteral("Gulls at dawn"), std::nullopt, {}},
      {"a blank override still replaces it", 0.5, QString(), QStringLiteral("Gulls"), {"missing_image_alt_text"}},
      // 2000 px x 0.5 crop over 0.9 x 432 pt = 5.4 in: 185 dpi.
      {"wide frame", 0.9, std::nullopt, QStringLiteral("Gulls"), {"low_image_resolution"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoverRenderDocument d = quietDocument();
    CoverImageElement image = imageElement(kSecondId, CoverSurface::front, 1, kFrontArt);
    // Even the widest frame stays inside the safe area: 0.05 + 0.9 = 0.95 of 432 pt is 410.4,
    // below the limit of 432 - 18 = 414.
    image.x = 0.05;
    image.width = c.width;
    image.y = 0.05;
    image.height = 0.5;
    // Half the width leaves 1000 px across: 333.3 dpi over the 3 inches of the small frames, but
    // 185.2 over the 5.4 inches of the wide one.
    image.crop = {0, 0, 0.5, 1};
    image.altTextOverride = c.altTextOverride;
    // Frees kSecondId for the image, since two elements with the same id would give
    // invalid_composition alone.
    textAt(d, 1).id = QStringLiteral("dddddddd-dddd-4ddd-8ddd-dddddddddddd");
    d.composition.elements.push_back(image);
    d.assets = {{kFrontArt, c.assetAltText, artwork2000x3000()}};
    const auto issues = CoverCompositionPreflight::run(d);
    EXPECT_EQ(codesOf(issues), c.codes);
    for (const CoverCompositionIssue& issue : issues) EXPECT_EQ(issue.elementId, kSecondId);
  }
}

// The safe area runs from 18 to 414 pt across and from 18 to 630 down, and passing one edge is
// enough. A frame that starts outside the trim, at -0.1, is still a valid composition and gets the
// same warning code.
TEST(CoverPreflight, ElementsCrossingTheSafeArea) {
  struct Case {
    double x, y, width, height;
    bool crosses;
  };
  // 432 x 648 points with a safe margin of 18.
  const Case cases[] = {
      {0.05, 0.05, 0.9, 0.9, false},   // 21.6 .. 410.4 across
      {0.02, 0.05, 0.9, 0.9, true},    // 8.64 from the left trim
      {0.05, 0.02, 0.9, 0.5, true},    // 12.96 from the top
      {0.05, 0.05, 0.92, 0.5, true},   // right edge at 419.04
      {0.05, 0.5, 0.5, 0.48, true},    // bottom edge at 635.04
      {-0.1, 0.1, 0.5, 0.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.width << ", " << c.height);
    CoverRenderDocument d = quietDocument();
    CoverTextElement& text = textAt(d, 0);
    text.x = c.x;
    text.y = c.y;
    text.width = c.width;
    text.height = c.height;
    const auto issues = CoverCompositionPreflight::run(d);
    // The full list is compared, so a frame that crosses must not bring any other finding with it.
    EXPECT_EQ(codesOf(issues), c.crosses ? std::vector<std::string>{"text_crosses_safe_area"} : std::vector<std::string>{});
    if (c.crosses) {
      EXPECT_EQ(issues[0].message, "The element crosses the safe-area boundary.");
      EXPECT_EQ(issues[0].elementId, kElementId);
    }
  }
}

// Text is measured by an estimate of 0.55 em for each character, not by a real font. A frame
// exactly as large as the text passes, and 0.1 pt less fails. A closing line break adds an empty
// third line, hence 36 pt. Quarter turns of 90, 270 and -90 degrees swap the sides of the frame,
// while 180 and 89.9 do not.
TEST(CoverPreflight, TextMustFitItsFrame) {
  struct Case {
    const char* text;
    double widthPt, heightPt, rotation;
    bool overflows;
  };
  // Lines of 2 and 4 characters at 10 pt, line height 1.2: 4 x 5.5 = 22 wide, 2 x 12 = 24 high.
  const Case cases[] = {
      {"ab\nabcd", 22, 24, 0, false},    {"ab\nabcd", 21.9, 24, 0, true},   {"ab\nabcd", 22, 23.9, 0, true},
      {"ab\nabcd\n", 22, 36, 0, false},  {"ab\nabcd\n", 22, 35.9, 0, true}, {"ab\nabcd", 24, 22, 90, false},
      {"ab\nabcd", 24, 22, 270, false},  {"ab\nabcd", 24, 22, -90, false},  {"ab\nabcd", 24, 22, 0, true},
      {"ab\nabcd", 22, 24, 90, true},    {"ab\nabcd", 22, 24, 180, false},  {"ab\nabcd", 24, 22, 89.9, true},
      // A paragraph wraps at spaces as the cover draws it: "ab cd ef" is three lines in 4 characters' width,
      // two in 5 ("ab cd" and "ef") and one in 8.
      {"ab cd ef", 22, 36, 0, false},    {"ab cd ef", 22, 35.9, 0, true},   {"ab cd ef", 27.5, 24, 0, false},
      {"ab cd ef", 27.5, 23.9, 0, true}, {"ab cd ef", 44, 12, 0, false},
      {"abcdef gh", 27.5, 100, 0, true},  // a word wider than the frame cannot wrap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " in " << c.widthPt << " x " << c.heightPt << " at " << c.rotation);
    CoverRenderDocument d = quietDocument();
    d.trimWidthPt = 128;  // fractions of 128 and 192 points are exact in binary
    d.trimHeightPt = 192;
    // The frames start in the corner of the trim, so any margin would add a safe area finding to
    // the rows.
    d.composition.safeMarginPt = 0;
    CoverTextElement& text = textAt(d, 0);
    text.text = QString::fromLatin1(c.text);
    text.fontSizePt = 10;
    text.lineHeight = 1.2;
    text.x = 0;
    text.y = 0;
    // Frames are stored as fractions of the trim, so the points of the table are divided by its
    // width and height.
    text.width = c.widthPt / 128;
    text.height = c.heightPt / 192;
    text.rotationDegrees = c.rotation;
    const auto issues = CoverCompositionPreflight::run(d);
    EXPECT_EQ(codesOf(issues), c.overflows ? std::vector<std::string>{"text_overflow"} : std::vector<std::string>{});
    if (c.overflows) {
      EXPECT_EQ(issues[0].severity, PrintCoverIssueSeverity::error);
      EXPECT_EQ(issues[0].message, "Text does not fit inside its frame.");
    }
  }
}

// The reminder is recognised by the whole text with outer white space removed. Text that merely
// begins with the same words is the author's own and is not named.
TEST(CoverPreflight, TheTemplatesDescriptionReminderIsNamedButAnyOtherTextIsNot) {
  const struct {
    const char* text;
    bool named;
  } cases[] = {
      {"Add your book description", true},
      {"  Add your book description\n", true},
      {"Add your book description here, said the heron.", false},
      {"A heron keeps the lighthouse.", false},
  };
  for (const auto& c : cases) {
    CoverRenderDocument d = quietDocument();
    textAt(d, 0).text = QString::fromLatin1(c.text);
    const auto issues = CoverCompositionPreflight::run(d);
    // Looks for this one code instead of comparing the list, so other findings about the changed
    // text would not matter here.
    const auto found = std::find_if(issues.begin(), issues.end(),
                                    [](const CoverCompositionIssue& i) { return i.code == QStringLiteral("placeholder_text"); });
    // Must stop the test on a mismatch: with a reminder that was not found, the lines below would
    // dereference the end iterator.
    ASSERT_EQ(found != issues.end(), c.named) << c.text;
    if (!c.named) continue;
    EXPECT_EQ(found->severity, PrintCoverIssueSeverity::warning) << "the author may still print";
    EXPECT_EQ(found->elementId, textAt(d, 0).id);
  }
}

// The cover is set to 200 pages by hand while the cached pagination says 212, which gives the
// mismatch. An ISBN of blanks counts as none. The first finding concerns the book and has no
// surface, the second belongs to the back, where the barcode goes.
TEST(CoverPreflight, ManualPageCountAndBarcodeIsbn) {
  CoverRenderDocument d = quietDocument();
  d.composition.prosePagination = ProseCoverPagination{CoverPageCountMode::manual, std::nullopt, 200,
                                                       CoverPaginationCache{QString(64, u'0'), 212, {}}};
  d.isbn = QStringLiteral("   ");
  auto issues = CoverCompositionPreflight::run(d);
  ASSERT_EQ(codesOf(issues), (std::vector<std::string>{"manual_page_count_mismatch", "missing_barcode_isbn"}));
  EXPECT_EQ(issues[0].message, "The manual page count differs from current automatic pagination.");
  EXPECT_FALSE(issues[0].surface);
  EXPECT_EQ(issues[1].message, "The barcode guide is enabled, but the publication has no ISBN.");
  EXPECT_EQ(issues[1].surface, CoverSurface::back);

  // Each finding goes away with its own cause: equal counts settle the first, and without the
  // guide the blank ISBN no longer matters.
  d.composition.prosePagination->lastCalculated->pageCount = 200;
  d.composition.showBarcodeGuide = false;
  EXPECT_TRUE(CoverCompositionPreflight::run(d).empty());
  // In automatic mode the cached 212 may differ from the document's 200 pages without a finding,
  // as no number was set by hand.
  d.composition.prosePagination = ProseCoverPagination{CoverPageCountMode::automatic, std::nullopt, std::nullopt,
                                                       CoverPaginationCache{QString(64, u'0'), 212, {}}};
  d.isbn.reset();
  EXPECT_TRUE(CoverCompositionPreflight::run(d).empty());
}

// Two ways to an impossible geometry: a trim without width, and a spine too thick to be a number.
// Both must come back as a finding, so that the caller still gets the results of the other checks.
TEST(CoverPreflight, AnImpossibleGeometryIsReportedNotThrown) {
  CoverRenderDocument d = quietDocument();
  d.trimWidthPt = 0;
  // 100 pages stay above the 80 needed for spine text, so the spine element adds no page count
  // finding.
  d.pageCount = 100;
  CoverTextElement spine = textElement(QStringLiteral("cccccccc-cccc-4ccc-8ccc-cccccccccccc"), CoverSurface::spine, 0);
  d.composition.elements.push_back(spine);
  // Declared outside the assertion because ASSERT_NO_THROW runs its statement in a block of its
  // own, and the result is needed afterwards.
  std::vector<CoverCompositionIssue> issues;
  ASSERT_NO_THROW(issues = CoverCompositionPreflight::run(d));
  // Front and back elements are measured against a zero width and cross the safe area; the spine
  // element's size is not checked.
  EXPECT_EQ(codesOf(issues), (std::vector<std::string>{"invalid_cover_geometry", "text_crosses_safe_area",
                                                       "text_overflow", "text_crosses_safe_area", "text_overflow"}));
  EXPECT_EQ(issues[0].message, "Print-cover dimensions are invalid.");

  d = quietDocument();
  d.composition.paperPreset = PrintCoverPaperPreset::custom;
  // The caliper itself is a finite double, but 200 pages of it exceed the largest one, about
  // 1.8e308, and the spine width becomes infinite. The trim is sound this time, so the front and
  // back texts give no findings.
  d.composition.customCaliperPtPerPage = 1e308;
  d.composition.elements.push_back(spine);
  ASSERT_NO_THROW(issues = CoverCompositionPreflight::run(d));
  EXPECT_EQ(codesOf(issues), (std::vector<std::string>{"invalid_cover_geometry"}));
}

// Pins the order: page count, front artwork, back artwork, elements, then the barcode. Within
// surface artwork the safe area comes last, but for an element it comes before resolution and alt
// text.
TEST(CoverPreflight, FindingsComeInTheOrderOfTheChecks) {
  CoverRenderDocument d = quietDocument();
  d.pageCount = 10;
  d.isbn.reset();
  d.composition.front.assetId = kFrontArt;
  d.composition.back.assetId = kBackArt;
  CoverImageElement image = imageElement(QStringLiteral("eeeeeeee-eeee-4eee-8eee-eeeeeeeeeeee"), CoverSurface::back, 1,
                                         kFrontArt);
  // Starting at the trim edge puts the frame outside the safe area.
  image.x = 0;
  // 1000 px over 4.8 inches is 208.3 dpi, which counts as low.
  image.crop = {0, 0, 0.5, 1};  // 1000 px over 4.8 in
  d.composition.elements.push_back(image);
  // The back asset is listed first on purpose of the check: the front is still reported first, so
  // the order follows the surfaces and not this list.
  d.assets = {{kBackArt, std::nullopt, QByteArray("not a picture")}, {kFrontArt, std::nullopt, artwork2000x3000()}};
  const auto issues = CoverCompositionPreflight::run(d);
  EXPECT_EQ(codesOf(issues),
            (std::vector<std::string>{"low_page_count", "missing_image_alt_text", "image_crosses_safe_area",
                                      "corrupt_image_asset", "image_crosses_safe_area", "image_crosses_safe_area",
                                      "low_image_resolution", "missing_image_alt_text", "missing_barcode_isbn"}));
  EXPECT_EQ(issues[3].surface, CoverSurface::back);
  EXPECT_EQ(issues[5].elementId, QStringLiteral("eeeeeeee-eeee-4eee-8eee-eeeeeeeeeeee"));
}

// A finding without surface or element still writes both keys, as null, so readers can rely on all
// six being present.
TEST(CoverPreflight, IssuesWriteSixKeysWithNulls) {
  const CoverCompositionIssue general{QStringLiteral("low_page_count"), PrintCoverIssueSeverity::warning,
                                      QStringLiteral("Most paperback printers require at least 24 interior pages."),
                                      QStringLiteral("book-7"), std::nullopt, std::nullopt};
  // Compares the text itself, which fixes the order of the keys as well as their values.
  EXPECT_EQ(dumpJson(general.toJson()),
            QByteArray(R"({"code":"low_page_count","severity":"warning","message":"Most paperback printers require )"
                       R"(at least 24 interior pages.","ownerId":"book-7","surface":null,"elementId":null})"));
  CoverCompositionIssue onElement = general;
  onElement.surface = CoverSurface::spine;
  onElement.elementId = kElementId;
  onElement.severity = PrintCoverIssueSeverity::error;
  // With surface and element set, the same keys hold strings, and the enums for surface and
  // severity are written as words, not numbers.
  const Json json = onElement.toJson();
  EXPECT_EQ(json["surface"], "spine");
  EXPECT_EQ(json["elementId"], kElementId.toStdString());
  EXPECT_EQ(json["severity"], "error");
}

}  // namespace
}  // namespace qv::test::cover_preflight_test
