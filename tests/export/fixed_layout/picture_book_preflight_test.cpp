// The picture-book checks: the finding each fault gives with its exact message, where findings stop,
// their order and positions, the e-book's document checks and the alternative-text audit.

#include "export/fixed_layout/picture_book_epub_generator.h"
#include "export/fixed_layout/picture_book_pdf_generator.h"

#include "tests/export/fixed_layout/picture_book_export_support.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace test;

using Finding = std::pair<std::string, std::string>;  // code, message

// Reduces every issue to its code and message, in list order, so that a whole list can be compared
// with one equality. Position, element and blocking flag are dropped, so a test that cares about
// those has to read the issues themselves.
std::vector<Finding> findingsOf(const std::vector<PictureBookPreflightIssue>& issues) {
  std::vector<Finding> out;
  for (const PictureBookPreflightIssue& issue : issues) out.emplace_back(issue.code.toStdString(), issue.message.toStdString());
  return out;
}


// Must stay the id that records made with pictureAsset(1, ...) carry. Elements name their picture
// by this text; with another number, cases meant to find their picture would report it missing.
const QString kArt = pictureId(1).toString();

// One page holding one element, with one illustration whose bytes are given or missing.
PictureBookOutputSources onePage(PictureBookPageElement element, std::optional<IllustrationAsset> asset,
                                 std::optional<QByteArray> bytes, PictureBookDocument document = pictureDocument()) {
  PictureBookOutputSources sources;
  sources.document = std::move(document);
  // The page holds this single element at spread 0, page 0, so when the element is left out of the
  // book, the page has nothing to print.
  sources.spreads = {pictureSpread(100, 0, {picturePage(200, 0, {std::move(element)})})};
  // An asset without bytes stands for a picture the project knows but could not load. Without an
  // asset the bytes are ignored too, so bytes lacking a record cannot be set up through this
  // helper.
  if (asset) addAsset(sources, *asset, std::move(bytes));
  return sources;
}

// An image is checked in stages: its frame, the picture it names, the bytes, the decoding, then
// alt text and resolution. A missing or corrupt picture ends the stages after it; a bad frame or
// blank alt text does not, which is why some cases expect several findings.
TEST(PictureBookPreflightTest, EachElementFaultGivesItsFindingAndTheRightOnesEndTheChecks) {
  // The encoded pictures are only 8 by 8 pixels, yet the sharp asset reaches 300 DPI: resolution
  // is worked out from the width and height in the asset record, not from the decoded image.
  const QByteArray png = filledPicture(8, 8, "PNG");
  const QByteArray jpeg = filledPicture(8, 8, "JPEG");
  // 2400 px over 576 pt (8 in) is exactly 300 DPI.
  const IllustrationAsset sharp = pictureAsset(1, "otter-river.png", 2400, 2400);
  // Takes the asset by value, so each variant starts from an unchanged sharp asset and differs in
  // one field. A finding can then be pinned on that field.
  auto with = [](IllustrationAsset a, auto change) {
    change(a);
    return a;
  };
  // Two spaces rather than an empty string: alt text made only of white space has to count as
  // missing.
  const IllustrationAsset noAlt = with(sharp, [](IllustrationAsset& a) { a.altText = QStringLiteral("  "); });
  // Used with PNG bytes that do decode, so the corrupt finding expected there comes from the
  // recorded type alone.
  const IllustrationAsset gif = with(sharp, [](IllustrationAsset& a) { a.mimeType = QStringLiteral("image/gif"); });
  // Used with JPEG bytes and expected to pass: once the recorded type is a supported one, a
  // mismatch between record and bytes is no fault.
  const IllustrationAsset webp = with(sharp, [](IllustrationAsset& a) { a.mimeType = QStringLiteral("image/webp"); });
  // 2996 px over 720 pt (10 in) is 299.6 DPI.
  const IllustrationAsset nearly = pictureAsset(1, "otter-moon.png", 2996, 9000);
  // The height gives 9000 / 10 = 900 DPI here against 299.6 for the width, so the lower axis
  // decides. The limit is compared before rounding: 299.6 is reported although the message prints
  // 300.
  const PictureBookDocument tenInches = pictureDocument(720, 720, 36);
  // With a margin of 0 the safe area is the page itself, so text may fill the page without a
  // finding.
  const PictureBookDocument noMargin = pictureDocument(576, 576, 0);
  const Finding geometry{"invalid_geometry", "An element extends beyond the printable page."};
  // The default margin is 36 pt of 576, or 0.0625 of the page, so text may span 0.0625 to 0.9375.
  // A frame at 0.0625 with width 0.875 ends exactly on that limit and passes; one starting at 0.06
  // (34.56 pt) does not.
  const Finding unsafe{"text_outside_safe_area", "Text extends outside the configured safe area."};
  // Three faults share this finding: an id the project does not hold, a held asset without bytes,
  // and a payload that cannot be parsed. An empty or absent id in a readable payload gives
  // art_placeholder instead.
  const Finding missing{"missing_asset", "The placed illustration is unavailable."};
  // The curly quotes take part in the comparison, so a message with straight quotes would not
  // match. The block's text is recognised with white space around it, but only when nothing else
  // is written there.
  const Finding placeholder{"placeholder_text", "This text block still reads “Type your story here”: it is left out of the book."};
  // Left-out elements do not count as content, so a page storing only a placeholder text or an
  // unfilled frame gets this finding right after the element's own.
  const Finding blank{"blank_page", "This page is blank: it prints as an empty sheet."};
  const Finding artToCome{"art_placeholder", "This illustration frame has no picture yet: it is left out of the book."};

  struct Case {
    const char* what;
    PictureBookOutputSources sources;
    std::vector<Finding> expected;
  };
  // Frames are fractions of the page, so this one spans the default page's full 8 inches, where a
  // 2400 px picture comes to 2400 / 8 = 300 DPI.
  const QString whole = frame(0, 0, 1, 1);
  // Cropping to half leaves 1200 px over 8 inches, or 150 DPI. A crop width of 0.0001 is raised to
  // 0.01, leaving 24 px, or 3 DPI. A frame of width 2 is 16 inches, again 150 DPI. An endless
  // width divides down to 0 DPI and is still reported, while a width of 0 has no resolution to
  // report and leaves only the geometry finding.
  const std::vector<Case> cases{
      {"a full-page image that is sharp and described", onePage(pictureElement(10, "image", 0, whole, placing(kArt)), sharp, png), {}},
      {"a frame past the right edge", onePage(pictureElement(10, "image", 0, frame(0.5, 0, 0.6, 0.2), placing(kArt)), sharp, png),
       {geometry}},
      {"a negative position", onePage(pictureElement(10, "image", 0, frame(-0.01, 0, 0.5, 0.5), placing(kArt)), sharp, png),
       {geometry}},
      {"a number too large for a double is an endless frame",
       onePage(pictureElement(10, "image", 0, QStringLiteral(R"({"x":0,"y":0,"width":1e400,"height":0.5})"), placing(kArt)),
               sharp, png),
       {geometry, {"low_resolution", "otter-river.png is 0 DPI at this size."}}},
      {"geometry that is not JSON has no width",
       onePage(pictureElement(10, "image", 0, QStringLiteral("{not json"), placing(kArt)), sharp, png), {geometry}},
      {"text with a bad frame outside the safe area reports both, in order",
       onePage(pictureElement(10, "text", 0, frame(0.5, 0, 0.6, 0.2)), std::nullopt, std::nullopt), {geometry, unsafe}},
      {"text exactly on the safe area", onePage(pictureElement(10, "text", 0, frame(0.0625, 0.0625, 0.875, 0.875)),
                                                std::nullopt, std::nullopt),
       {}},
      {"text just left of the safe area", onePage(pictureElement(10, "text", 0, frame(0.06, 0.0625, 0.875, 0.875)),
                                                  std::nullopt, std::nullopt),
       {unsafe}},
      {"text at the very edge without a margin", onePage(pictureElement(10, "text", 0, whole), std::nullopt, std::nullopt, noMargin),
       {}},
      {"a new block's words alone are left out, and its page reads blank",
       onePage(pictureElement(10, "text", 0, frame(0.1, 0.1, 0.5, 0.2),
                              textBlock(QStringLiteral(R"([{"insert":"  Type your story here\n"}])"))),
               std::nullopt, std::nullopt),
       {placeholder, blank}},
      {"the placeholder words within a story are the story",
       onePage(pictureElement(10, "text", 0, frame(0.1, 0.1, 0.5, 0.2),
                              textBlock(QStringLiteral(R"([{"insert":"Type your story here, said the owl.\n"}])"))),
               std::nullopt, std::nullopt),
       {}},
      {"an element of another kind is only placed", onePage(pictureElement(10, "shape", 0, frame(0.5, 0, 0.6, 0.2)),
                                                            std::nullopt, std::nullopt),
       {geometry}},
      {"an asset the project does not have", onePage(pictureElement(10, "image", 0, whole, placing(kArt)), std::nullopt, std::nullopt),
       {missing}},
      {"bytes that did not download end the element's checks",
       onePage(pictureElement(10, "image", 0, whole, placing(kArt)), pictureAsset(1, "otter.png", 10, 10, std::nullopt), std::nullopt),
       {missing}},
      {"a payload that is not JSON names no asset",
       onePage(pictureElement(10, "image", 0, whole, QStringLiteral("[1,2")), sharp, png), {missing}},
      {"a frame laid out for art still to come is left out, and its page reads blank",
       onePage(pictureElement(10, "image", 0, whole, QStringLiteral(R"({"assetId":"","crop":{},"note":"the otter waves"})")),
               std::nullopt, std::nullopt),
       {artToCome, blank}},
      {"a frame naming no asset at all waits for its art too",
       onePage(pictureElement(10, "image", 0, whole, QStringLiteral("{}")), sharp, png), {artToCome, blank}},
      {"an asset id that names nothing the project holds is missing", onePage(pictureElement(10, "image", 0, whole,
                                                                                             placing(QStringLiteral("gone"))),
                                                                              sharp, png),
       {missing}},
      {"a GIF record is unsupported even when its bytes decode",
       onePage(pictureElement(10, "image", 0, whole, placing(kArt)), gif, png),
       {{"corrupt_asset", "otter-river.png is corrupt or unsupported."}}},
      {"bytes no decoder reads, without alt text, give only the corrupt finding",
       onePage(pictureElement(10, "image", 0, whole, placing(kArt)), noAlt, QByteArray("not a picture at all")),
       {{"corrupt_asset", "otter-river.png is corrupt or unsupported."}}},
      {"the decoder is chosen by the bytes, not the record", onePage(pictureElement(10, "image", 0, whole, placing(kArt)), webp, jpeg),
       {}},
      {"blank alt text", onePage(pictureElement(10, "image", 0, whole, placing(kArt)), noAlt, png),
       {{"missing_alt_text", "otter-river.png has no alt text."}}},
      {"half the picture cropped away halves the resolution",
       onePage(pictureElement(10, "image", 0, whole, placing(kArt, QStringLiteral(R"({"x":0.5,"y":0,"width":0.5,"height":1})"))),
               sharp, png),
       {{"low_resolution", "otter-river.png is 150 DPI at this size."}}},
      {"a crop that is not an object is the whole picture",
       onePage(pictureElement(10, "image", 0, whole, placing(kArt, QStringLiteral("[0.5]"))), sharp, png), {}},
      {"a tiny crop is read as one hundredth",
       onePage(pictureElement(10, "image", 0, whole, placing(kArt, QStringLiteral(R"({"width":0.0001,"height":1})"))), sharp, png),
       {{"low_resolution", "otter-river.png is 3 DPI at this size."}}},
      {"299.6 DPI is reported and shown rounded", onePage(pictureElement(10, "image", 0, whole, placing(kArt)), nearly, png, tenInches),
       {{"low_resolution", "otter-moon.png is 300 DPI at this size."}}},
      {"a frame of no size has no resolution",
       onePage(pictureElement(10, "image", 0, frame(0, 0, 0, 0.5), placing(kArt)), sharp, png), {geometry}},
      {"an oversized frame is measured as it stands",
       onePage(pictureElement(10, "image", 0, frame(0, 0, 2, 1), placing(kArt)), noAlt, png),
       {geometry, {"missing_alt_text", "otter-river.png has no alt text."},
        {"low_resolution", "otter-river.png is 150 DPI at this size."}}},
  };
  for (const Case& c : cases) {
    // A mismatch does not stop the loop, so the remaining cases still run and each failure carries
    // its own description.
    EXPECT_EQ(findingsOf(PictureBookPdfGenerator::preflight(c.sources)), c.expected) << c.what;
  }
}

TEST(PictureBookPreflightTest, FindingsFollowReadingOrderAndCarryTheirPlaceAndWeight) {
  PictureBookOutputSources sources;
  sources.document = pictureDocument();
  // 400 px across 8 inches is 50 DPI, and there is no alt text, so this one placement gives two
  // findings, alt text first.
  addAsset(sources, pictureAsset(1, "fox-den.png", 400, 400, std::nullopt), filledPicture(4, 4, "PNG"));
  const QString whole = frame(0, 0, 1, 1);
  // Stored out of order: the facing spread comes first, so its pages are 0 and 1 and the single
  // spread's page is 2; within a page the element with the lower order comes first.
  sources.spreads = {
      pictureSpread(102, 7, {picturePage(203, 0, {pictureElement(13, "image", 0, whole, placing(pictureId(99).toString()))})}),
      pictureSpread(101, 2,
                    {picturePage(202, 1, {pictureElement(12, "text", 0, frame(0.5, 0, 0.6, 0.2))}),
                     picturePage(201, 0,
                                 {pictureElement(11, "image", 5, whole, placing(kArt)),
                                  pictureElement(10, "text", 1, frame(0.1, 0.1, 0.5, 0.5))})}),
  };
  struct Expected {
    const char* code;
    // The element is the number handed to pictureId, not a position. Spread and page are positions
    // after sorting: the stored spread orders 2 and 7 become 0 and 1.
    int spread, page, element;
    bool blocking;
  };
  // Element 10 is read before 11 but has no row, as its frame from 0.1 to 0.6 lies in the safe
  // area. Element 12 reaches 0.5 + 0.6 = 1.1 and touches the top edge, so it has two. Element 13
  // names asset 99, which was not added.
  const std::vector<Expected> expected{
      {"missing_alt_text", 0, 0, 11, false},      {"low_resolution", 0, 0, 11, false},
      {"invalid_geometry", 0, 1, 12, false},      {"text_outside_safe_area", 0, 1, 12, false},
      {"missing_asset", 1, 2, 13, true},
  };
  const std::vector<PictureBookPreflightIssue> issues = PictureBookPdfGenerator::preflight(sources);
  // Has to end the test on a mismatch, because the loop uses one index for both lists and would
  // run past the end of a shorter expected list.
  ASSERT_EQ(issues.size(), expected.size());
  for (std::size_t i = 0; i < issues.size(); ++i) {
    EXPECT_EQ(issues[i].code, QLatin1String(expected[i].code)) << i;
    EXPECT_EQ(issues[i].spreadIndex, expected[i].spread) << i;
    EXPECT_EQ(issues[i].pageIndex, expected[i].page) << i;
    EXPECT_EQ(issues[i].elementId, pictureId(expected[i].element)) << i;
    EXPECT_EQ(issues[i].blocking, expected[i].blocking) << i;
  }
  // One blocking issue is enough for the whole list: here only the missing asset blocks, and the
  // other four do not.
  EXPECT_TRUE(hasBlockingIssue(issues));
  // A corrupt illustration blocks too; the rest never do.
  const PictureBookOutputSources corrupt =
      onePage(pictureElement(10, "image", 0, whole, placing(kArt)), pictureAsset(1, "fox.png", 9, 9), QByteArray("??"));
  // at(0) throws on an empty list, so a finding that fails to appear fails the test instead of
  // reading past the end.
  EXPECT_TRUE(PictureBookPdfGenerator::preflight(corrupt).at(0).blocking);
}

TEST(PictureBookPreflightTest, AnIllustrationPlacedTwiceIsReportedTwiceButDecodedOnce) {
  PictureBookOutputSources sources;
  sources.document = pictureDocument();
  // At 2400 px both full-page placements reach 300 DPI, which leaves the absent alt text as the
  // only fault.
  addAsset(sources, pictureAsset(1, "heron.png", 2400, 2400, std::nullopt), filledPicture(6, 6, "PNG"));
  const QString whole = frame(0, 0, 1, 1);
  sources.spreads = {pictureSpread(100, 0,
                                   {picturePage(200, 0, {pictureElement(10, "image", 0, whole, placing(kArt))}),
                                    picturePage(201, 1, {pictureElement(11, "image", 0, whole, placing(kArt))})})};
  ComicBookDecodedImages decoded;
  const std::vector<PictureBookPreflightIssue> issues = pictureBookPrintPreflight(sources, &decoded);
  EXPECT_EQ(findingsOf(issues), (std::vector<Finding>{{"missing_alt_text", "heron.png has no alt text."},
                                                      {"missing_alt_text", "heron.png has no alt text."}}));
  // The two placements share one entry: the result holds pictures, not placements, while the
  // findings above are given per placement.
  EXPECT_EQ(decoded.size(), 1);
  const PictureBookAccessibilityAuditResult audit = PictureBookAccessibilityAudit::run(sources);
  // The audit counts placements as well, so one undescribed picture used on two pages counts
  // twice. Covers are counted apart, and this book sets none.
  EXPECT_EQ(audit.missingAltTextCount(), 2);
  EXPECT_EQ(audit.missingCoverAltTextCount(), 0);
  EXPECT_EQ(audit.issues[1].pageIndex, 1);
}

TEST(PictureBookPreflightTest, TheEbookChecksAddTheTitlePagesAndDigitalCover) {
  const QByteArray png = filledPicture(8, 8, "PNG");
  const Finding title{"missing_title", "Title is required."};
  const Finding empty{"empty_document", "At least one picture-book page is required."};
  const Finding noCover{"missing_cover_asset", "Digital cover source bytes are unavailable."};
  const Finding badCover{"corrupt_cover_asset", "Digital cover source is corrupt or unsupported."};
  const Finding coverAlt{"missing_cover_alt_text", "Digital cover needs alt text."};
  const Uuid coverId = pictureId(5);
  struct Case {
    const char* what;
    QString title;
    bool pages;
    std::optional<IllustrationAsset> cover;
    std::optional<QByteArray> bytes;
    std::vector<Finding> expected;
  };
  const IllustrationAsset described = pictureAsset(5, "cover.png", 1800, 2400);
  // The recorded type is GIF, which is refused for a placed illustration. A cover is judged by its
  // bytes alone, so with PNG bytes this record gives only the alt text finding.
  const IllustrationAsset bare = pictureAsset(5, "cover.png", 1800, 2400, std::nullopt, "image/gif");
  // Empty bytes count as missing, not corrupt, and a missing cover ends its checks: the bare
  // record lacks alt text, yet noCover stands alone. Bytes that do not decode let the checks go
  // on, so badCover is followed by coverAlt, unlike a corrupt placed illustration, which gets no
  // alt text finding.
  const std::vector<Case> cases{
      {"a titled book with pages and no cover", QStringLiteral("Tide Pools"), true, std::nullopt, std::nullopt, {}},
      {"no title and no pages", QStringLiteral("  "), false, std::nullopt, std::nullopt, {title, empty}},
      {"a cover set but never downloaded", QStringLiteral("Tide Pools"), true, described, std::nullopt, {noCover}},
      {"a cover whose bytes are empty", QStringLiteral("Tide Pools"), true, bare, QByteArray(), {noCover}},
      {"a cover the project does not have", QStringLiteral("Tide Pools"), true, std::nullopt, png, {noCover}},
      {"a cover that does not decode, without alt text", QStringLiteral("Tide Pools"), true, bare,
       QByteArray("garbled"), {badCover, coverAlt}},
      {"a cover decoded by content whatever its record says", QStringLiteral("Tide Pools"), true, bare, png, {coverAlt}},
      {"a described cover", QStringLiteral("Tide Pools"), true, described, png, {}},
  };
  for (const Case& c : cases) {
    PictureBookOutputSources sources;
    sources.document = pictureDocument();
    sources.document.title = c.title;
    // Either value makes the book name a cover, so the case with bytes but no record reaches the
    // cover checks too. With neither, the id stays unset and no cover finding may appear.
    if (c.cover || c.bytes) sources.document.coverAssetId = coverId;
    // The page's text is real words inside the safe area, so the print checks add nothing and the
    // list holds only findings on the document.
    if (c.pages)
      sources.spreads = {pictureSpread(100, 0, {picturePage(200, 0, {pictureElement(1, "text", 0, frame(0.1, 0.1, 0.5, 0.2),
                                                                                     textBlock(QStringLiteral(R"([{"insert":"Low tide"}])")))})})};
    else sources.spreads = {pictureSpread(100, 0, {})};
    if (c.cover) addAsset(sources, *c.cover, c.bytes);
    else if (c.bytes) sources.assetBytes.insert(coverId.toString(), *c.bytes);
    const std::vector<PictureBookPreflightIssue> issues = PictureBookEpubGenerator::preflight(sources);
    EXPECT_EQ(findingsOf(issues), c.expected) << c.what;
    for (const PictureBookPreflightIssue& issue : issues) {
      // Findings on the document as a whole have no place: both indices are -1 and there is no
      // element id. Code that leads the user to an issue has to allow for that.
      EXPECT_EQ(issue.spreadIndex, -1) << c.what;
      EXPECT_EQ(issue.pageIndex, -1) << c.what;
      EXPECT_EQ(issue.elementId, std::nullopt) << c.what;
      // Of the document findings, only the cover's absent alt text lets an export go on; title,
      // pages and an unusable cover block.
      EXPECT_EQ(issue.blocking, issue.code != QLatin1String("missing_cover_alt_text")) << c.what;
    }
  }
  PictureBookOutputSources none;
  none.document = pictureDocument();
  EXPECT_EQ(findingsOf(PictureBookEpubGenerator::preflight(none)), std::vector<Finding>{empty})
      << "no cover set: no cover finding";
}

TEST(PictureBookPreflightTest, TheEbookListStartsWithThePrintListAndTheAuditKeepsOnlyAltText) {
  PictureBookOutputSources sources;
  sources.document = pictureDocument();
  sources.document.title.clear();
  sources.document.coverAssetId = pictureId(5);
  addAsset(sources, pictureAsset(5, "cover.png", 100, 100, std::nullopt), filledPicture(4, 4, "PNG"));
  addAsset(sources, pictureAsset(1, "kite.png", 100, 100, std::nullopt), filledPicture(4, 4, "PNG"));
  // The text fills the page and so leaves the safe area, and the picture lacks alt text and
  // resolution. This gives the print list findings of its own, which the e-book list has to repeat
  // first.
  sources.spreads = {pictureSpread(100, 0,
                                   {picturePage(200, 0,
                                                {pictureElement(10, "text", 0, frame(0, 0, 1, 1)),
                                                 pictureElement(11, "image", 1, frame(0, 0, 1, 1), placing(kArt))})})};
  const std::vector<Finding> print = findingsOf(PictureBookPdfGenerator::preflight(sources));
  std::vector<Finding> ebook = findingsOf(PictureBookEpubGenerator::preflight(sources));
  // Ends the test if the e-book list is the shorter one, since the iterator arithmetic below would
  // then go past its end.
  ASSERT_GE(ebook.size(), print.size());
  EXPECT_EQ(std::vector<Finding>(ebook.begin(), ebook.begin() + std::ptrdiff_t(print.size())), print);
  EXPECT_EQ(std::vector<Finding>(ebook.begin() + std::ptrdiff_t(print.size()), ebook.end()),
            (std::vector<Finding>{{"missing_title", "Title is required."},
                                  {"missing_cover_alt_text", "Digital cover needs alt text."}}));
  const PictureBookAccessibilityAuditResult audit = PictureBookAccessibilityAudit::run(sources);
  // The audit passes over the absent title, the text outside the safe area and the low resolution,
  // and keeps the order of the full list: pictures first, cover last.
  EXPECT_EQ(findingsOf(audit.issues), (std::vector<Finding>{{"missing_alt_text", "kite.png has no alt text."},
                                                            {"missing_cover_alt_text", "Digital cover needs alt text."}}));
  EXPECT_EQ(audit.missingAltTextCount(), 1);
  EXPECT_EQ(audit.missingCoverAltTextCount(), 1);

  // A book whose only problem is a low resolution passes the audit.
  sources.document.title = QStringLiteral("Kites");
  sources.assets[kArt].altText = QStringLiteral("A red kite over dunes");
  sources.assets[pictureId(5).toString()].altText = QStringLiteral("The kite on the cover");
  // Removes the text block, stored first on the page, so that only the picture remains. Its 100 px
  // over 8 inches are 12.5 DPI, which the message rounds to 13.
  sources.spreads[0].pages->at(0).elements->erase(sources.spreads[0].pages->at(0).elements->begin());
  EXPECT_EQ(findingsOf(PictureBookEpubGenerator::preflight(sources)),
            (std::vector<Finding>{{"low_resolution", "kite.png is 13 DPI at this size."}}));
  EXPECT_TRUE(PictureBookAccessibilityAudit::run(sources).issues.empty());
}

}  // namespace
}  // namespace qv
