// The print and e-book checks: which finding each fault gives, in which order, and what passes.

#include "export/fixed_layout/comic_book_preflight.h"

#include "tests/export/fixed_layout/comic_export_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {
namespace {

using T = ComicBookExportElementType;
using S = ComicBookIssueSeverity;

// Keeps the order of the findings and drops severity and page. Comparing the whole list therefore
// also fails on an extra or misplaced finding.
QStringList messagesOf(const std::vector<ComicBookIssue>& issues) {
  QStringList messages;
  for (const ComicBookIssue& issue : issues) messages << issue.message;
  return messages;
}

// Checks a single page in an otherwise empty book. The page's id is overwritten with "p", so
// callers may leave it blank. The one asset, "art", declares 3000 x 4600 pixels, about 450 dpi
// over the full page, which keeps resolution warnings out of tests about something else. A safe
// margin of 0 switches the lettering margin check off.
QStringList onePage(ComicBookExportPage page, double safeMargin = 18) {
  ComicBookExportDocument document = test::emptyComic();
  document.safeMarginPt = safeMargin;
  page.id = QStringLiteral("p");
  document.pages = {std::move(page)};
  document.assets = {test::exportAsset(QStringLiteral("art"), test::filledPicture(8, 8, "PNG"), 3000, 4600)};
  return messagesOf(ComicBookPreflight::run(document));
}

ComicBookExportPage withPanels(std::vector<ComicBookExportPanel> panels) {
  return ComicBookExportPage{{}, QStringLiteral("#FFFFFF"), std::move(panels), {}};
}

ComicBookExportPage withElements(std::vector<ComicBookExportElement> elements,
                                 std::vector<ComicBookExportPanel> panels = {}) {
  return ComicBookExportPage{{}, QStringLiteral("#FFFFFF"), std::move(panels), std::move(elements)};
}

// The id is built from the reading order, so two panels made with the same order share an id
// unless the caller changes it.
ComicBookExportPanel panel(std::int64_t readingOrder, double x = 0.1, double width = 0.5) {
  ComicBookExportPanel p = test::exportPanel(QStringLiteral("panel-") + QString::number(readingOrder), readingOrder,
                                             x, 0.1, width, 0.5);
  p.readingOrder = readingOrder;
  return p;
}

TEST(ComicBookPreflightTest, TheSampleAndAnEmptyBookPass) {
  // No findings at all, warnings included: other tests start from this sample and count on each
  // finding coming from their own change.
  EXPECT_TRUE(ComicBookPreflight::run(test::sampleComic()).empty());
  ComicBookExportDocument none = test::emptyComic();
  none.pages.clear();
  // A book without pages passes the print check; the e-book check is the one that reports it.
  EXPECT_TRUE(ComicBookPreflight::run(none).empty());
}

TEST(ComicBookPreflightTest, PanelReadingOrderMustRunFromZeroWithoutGaps) {
  // The position in the list does not matter, so {1, 0} passes. A start at 1, a repeated number
  // and a gap each fail, while a page without panels has nothing to order.
  const std::vector<std::pair<std::vector<std::int64_t>, bool>> cases{
      {{0, 1}, true}, {{1, 0}, true}, {{1, 2}, false}, {{0, 0}, false}, {{0, 2}, false}, {{}, true}};
  for (const auto& [orders, passes] : cases) {
    std::vector<ComicBookExportPanel> panels;
    for (std::size_t i = 0; i < orders.size(); ++i) {
      ComicBookExportPanel p = panel(orders[i]);
      // Ids by position keep the two panels of {0, 0} distinct, so that case fails for its order
      // and not for a shared id.
      p.id = QStringLiteral("panel-%1").arg(i);
      panels.push_back(p);
    }
    EXPECT_EQ(onePage(withPanels(panels)).contains(QStringLiteral("Panel reading order must be contiguous.")), !passes)
        << orders.size();
  }
}

TEST(ComicBookPreflightTest, JudgesPanelFramesBordersAndGutters) {
  struct Case {
    double x, width, border, gutter;
    QStringList expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The limits themselves pass: a right edge of 0.5 + 0.5 = 1, a border of 12, a gutter of 36.
  // Just past them, 1.01, 12.5 and 37 are reported. NaN is treated differently by field: in the
  // frame it counts as outside the page, while as border or gutter it gives no finding.
  const Case cases[] = {
      {0.5, 0.5, 2, 8, {}},
      {0.5, 0.51, 2, 8, {QStringLiteral("Panel is outside the page.")}},
      {nan, 0.5, 2, 8, {QStringLiteral("Panel is outside the page.")}},
      {0.1, 0.5, 0, 8, {QStringLiteral("Panel border width is unusual.")}},
      {0.1, 0.5, 12, 36, {}},
      {0.1, 0.5, 12.5, 37, {QStringLiteral("Panel border width is unusual."), QStringLiteral("Panel gutter is invalid.")}},
      {0.1, 0.5, 2, -1, {QStringLiteral("Panel gutter is invalid.")}},
      {0.1, 0.5, nan, nan, {}},
  };
  for (const Case& c : cases) {
    ComicBookExportPanel p = panel(0, c.x, c.width);
    p.borderWidth = c.border;
    p.gutter = c.gutter;
    // Compares the full list, so each case also shows that its fault sets off no other check.
    EXPECT_EQ(onePage(withPanels({p})), c.expected) << c.x << " " << c.width << " " << c.border << " " << c.gutter;
  }
}

TEST(ComicBookPreflightTest, AnElementOfAMissingPanelIsOnlyReportedAsSuchButCountsInTheReadingOrder) {
  // Both the 300 letters and the frame from -1 to 2 would earn findings of their own if the
  // element were checked further. Without its panel there is nothing to measure it against, so
  // those checks are passed over.
  ComicBookExportElement stray = test::lettering(QStringLiteral("e"), T::caption, 0, QString(300, u'x'), -1, -1, 3, 3,
                                                 QStringLiteral("elsewhere"));
  // As the page's sole element it should be 0. The order finding that follows shows that a stray
  // element still takes part in the count.
  stray.readingOrder = 1;
  EXPECT_EQ(onePage(withElements({stray})), (QStringList{QStringLiteral("Element reading order must be contiguous."),
                                                         QStringLiteral("Element panel is missing.")}));
}

TEST(ComicBookPreflightTest, LetteringMustKeepInsideTheSafeAreaUnlessItIsArtworkOrThereIsNoMargin) {
  // 18 / 477 is 0.0377: a caption at 0.02 is outside, one at 0.04 inside.
  const auto caption = [](double x) {
    return test::lettering(QStringLiteral("c"), T::caption, 0, QStringLiteral("Hi"), x, 0.1, 0.3, 0.1);
  };
  const QString outside = QStringLiteral("Lettering extends outside the print-safe area.");
  EXPECT_TRUE(onePage(withElements({caption(0.02)})).contains(outside));
  EXPECT_FALSE(onePage(withElements({caption(0.04)})).contains(outside));
  EXPECT_FALSE(onePage(withElements({caption(0.02)}), 0).contains(outside));
  // Artwork in the same place as the failing caption gives no finding, as pictures may run past
  // the safe area.
  EXPECT_FALSE(onePage(withElements({test::artworkElement(QStringLiteral("a"), 0, QStringLiteral("art"), 0.02, 0.1,
                                                          0.3, 0.1)}))
                   .contains(outside));
  // In a panel the frame is placed on the page first: 0.02 of a panel at 0.5 is well inside.
  ComicBookExportPanel right = panel(0, 0.5, 0.4);
  ComicBookExportElement inPanel = caption(0.02);
  // On the page the caption starts at 0.5 + 0.02 x 0.4 = 0.508, far beyond the margin of 0.0377.
  // Read as a page position, its own 0.02 would have failed.
  inPanel.panelId = right.id;
  EXPECT_FALSE(onePage(withElements({inPanel}, {right})).contains(outside));
}

TEST(ComicBookPreflightTest, ChecksArtworkSourcesAltTextAndResolution) {
  ComicBookExportDocument document = test::emptyComic();
  document.safeMarginPt = 0;
  const auto page = [](const QString& assetId) {
    return ComicBookExportPage{QStringLiteral("p"), QStringLiteral("#FFFFFF"), {},
                               {test::artworkElement(QStringLiteral("a"), 0, assetId, 0, 0, 1, 1)}};
  };
  struct Case {
    std::optional<QByteArray> bytes;
    std::optional<QString> alt;
    int pixels;
    QStringList expected;
  };
  // Absent and empty bytes give the same finding, while bytes that do not decode give another.
  // Missing bytes do not stop the alt text and resolution checks, so the second case collects
  // three findings. Blank alt text counts as none. Resolution comes from the declared pixel size,
  // not the decoded picture: a 10 x 10 picture declared as 3000 passes.
  const Case cases[] = {
      {test::filledPicture(10, 10, "PNG"), QStringLiteral("Gulls"), 3000, {}},
      {std::nullopt, QStringLiteral(" "), 1000,
       {QStringLiteral("Artwork source bytes are unavailable."), QStringLiteral("Artwork needs alt text."),
        QStringLiteral("Artwork is below 150 DPI.")}},
      {QByteArray(), QStringLiteral("Gulls"), 3000, {QStringLiteral("Artwork source bytes are unavailable.")}},
      {QByteArrayLiteral("\x89PNG broken"), QStringLiteral("Gulls"), 3000,
       {QStringLiteral("Artwork source is corrupt or unsupported.")}},
      {test::filledPicture(10, 10, "WEBP"), std::nullopt, 3000, {QStringLiteral("Artwork needs alt text.")}},
  };
  for (const Case& c : cases) {
    document.pages = {page(QStringLiteral("art"))};
    document.assets = {test::exportAsset(QStringLiteral("art"), c.bytes, c.pixels, c.pixels, c.alt)};
    EXPECT_EQ(messagesOf(ComicBookPreflight::run(document)), c.expected) << c.pixels;
  }
  // The asset list of the last case is still in place and holds just "art", so this id matches
  // nothing. The checks of the picture itself are then left out, and one finding remains.
  document.pages = {page(QStringLiteral("nowhere"))};
  EXPECT_EQ(messagesOf(ComicBookPreflight::run(document)), QStringList{QStringLiteral("Artwork asset is missing.")});
}

TEST(ComicBookPreflightTest, AnArtPlaceholderWarnsOnItsPageWhileAPictureNamedButAbsentBlocks) {
  // A laid-out panel's art frame that names no picture yet prints nothing: a warning on its page, and
  // none of the checks of a picture (alt text, resolution). A picture named but not at hand still blocks.
  struct Case {
    const char* what;
    std::optional<QString> assetId;
    S severity;
    QString message;
  };
  const QString placeholder = QStringLiteral("Artwork placeholder has no picture yet: it is left out of the book.");
  const std::vector<Case> cases{
      {"no asset id", std::nullopt, S::warning, placeholder},
      {"an empty asset id, as laid-out pages leave it", QString(), S::warning, placeholder},
      {"a blank asset id", QStringLiteral("  "), S::warning, placeholder},
      {"an asset the project does not hold", QStringLiteral("gone"), S::error, QStringLiteral("Artwork asset is missing.")},
      {"an asset whose upload did not come", QStringLiteral("unloaded"), S::error,
       QStringLiteral("Artwork source bytes are unavailable.")},
  };
  for (const Case& c : cases) {
    ComicBookExportDocument document = test::emptyComic();
    // The faulty page comes second, so a finding that always named the first page would be caught
    // by the page id check below.
    document.pages.push_back(ComicBookExportPage{QStringLiteral("page-two"), QStringLiteral("#FFFFFF"), {}, {}});
    ComicBookExportPanel frame = panel(0);
    ComicBookExportElement art = test::artworkElement(QStringLiteral("art-1"), 0, QString(), 0, 0, 1, 1, frame.id);
    art.assetId = c.assetId;
    // Placed after the art in reading order. The expected list has no order finding, so a
    // placeholder still holds its place in the sequence.
    ComicBookExportElement words =
        test::lettering(QStringLiteral("words"), T::caption, 1, QStringLiteral("Dawn."), 0.1, 0.1, 0.5, 0.2, frame.id);
    document.pages[1].panels = {frame};
    document.pages[1].elements = {art, words};
    document.assets = {test::exportAsset(QStringLiteral("unloaded"), std::nullopt, 3000, 4600)};
    const std::vector<ComicBookIssue> issues = ComicBookPreflight::run(document);
    // An assertion, because the lines below read issues.front(), which needs at least one finding.
    ASSERT_EQ(messagesOf(issues), QStringList{c.message}) << c.what;
    EXPECT_EQ(issues.front().severity, c.severity) << c.what;
    EXPECT_EQ(issues.front().pageId, std::optional<QString>(QStringLiteral("page-two"))) << c.what;
    // The e-book check must agree: a placeholder lets the book through, while a named picture that
    // cannot be had stops it.
    EXPECT_EQ(hasBlockingIssue(ComicBookEpubPreflight::run(document)), c.severity == S::error) << c.what;
  }
}

TEST(ComicBookPreflightTest, ResolutionFollowsThePrintedSizeAndTheCrop) {
  // 1000 pixels over a whole 6.625 x 10.25 inch page is 97.6 dpi; half the picture over half the
  // page keeps it; 2000 pixels reach 195.
  const auto dpiWarned = [](int pixels, double width, double cropWidth) {
    ComicBookExportDocument document = test::emptyComic();
    ComicBookExportElement art = test::artworkElement(QStringLiteral("a"), 0, QStringLiteral("art"), 0, 0, width, 1);
    art.cropWidth = cropWidth;
    document.pages.front().elements = {art};
    // The 4 x 4 picture is there to decode without error; the declared pixel size is what the
    // resolution is worked out from.
    document.assets = {test::exportAsset(QStringLiteral("art"), test::filledPicture(4, 4, "PNG"), pixels, pixels)};
    return messagesOf(ComicBookPreflight::run(document)).contains(QStringLiteral("Artwork is below 150 DPI."));
  };
  EXPECT_TRUE(dpiWarned(1000, 1, 1));
  EXPECT_TRUE(dpiWarned(1000, 0.5, 0.5));
  EXPECT_FALSE(dpiWarned(2000, 1, 1));
  EXPECT_TRUE(dpiWarned(2000, 0, 1));  // no printed size: 0 dpi
}

TEST(ComicBookPreflightTest, BalloonTailsAndOverflowingText) {
  // Without a tail height the finding turns on the balloon's lower edge: 0.6 + 0.4 = 1 passes and
  // 0.6 + 0.45 = 1.05 does not. The third balloon lies inside, from 0.1 to 0.4, so there the given
  // tail of -0.5 alone causes the finding.
  const auto balloon = [](double y, double height, std::optional<double> tailY) {
    ComicBookExportElement b = test::lettering(QStringLiteral("b"), T::balloon, 0, QStringLiteral("Ho"), 0.2, y, 0.3,
                                               height);
    b.tailY = tailY;
    return b;
  };
  const QString tail = QStringLiteral("Balloon tail leaves its panel.");
  EXPECT_FALSE(onePage(withElements({balloon(0.6, 0.4, std::nullopt)}), 0).contains(tail));
  EXPECT_TRUE(onePage(withElements({balloon(0.6, 0.45, std::nullopt)}), 0).contains(tail));
  EXPECT_TRUE(onePage(withElements({balloon(0.1, 0.3, -0.5)}), 0).contains(tail));

  const QString overflow = QStringLiteral("Text may overflow its frame.");
  // The caption's frame is a fraction of this panel, and the allowance uses that fraction
  // directly. Taken as a share of the page it would be 0.16 x 0.05 x 300 = 2.4, and the six
  // letters below would fail.
  ComicBookExportPanel owner = panel(0, 0.1, 0.8);
  ComicBookExportElement caption =
      test::lettering(QStringLiteral("c"), T::caption, 0, QString(7, u'w'), 0.1, 0.1, 0.2, 0.1, owner.id);
  EXPECT_TRUE(onePage(withElements({caption}, {owner}), 0).contains(overflow));  // 7 > 0.2 x 0.1 x 300
  // Exactly the allowance of 6, which still passes.
  caption.text = QString(6, u'w');
  EXPECT_FALSE(onePage(withElements({caption}, {owner}), 0).contains(overflow));
  // Four emoji, each a surrogate pair. The length is counted in UTF-16 units, so these four
  // visible characters count as 8 and exceed 6.
  caption.text = QString::fromUtf8("\xF0\x9F\x8C\x8A\xF0\x9F\x8C\x8A\xF0\x9F\x8C\x8A\xF0\x9F\x8C\x8A");  // 8 units
  EXPECT_TRUE(onePage(withElements({caption}, {owner}), 0).contains(overflow));
  // The frame allows 0.01 x 0.01 x 300 = 0.03 characters, so a single letter would be too much; an
  // element without text is still not reported.
  ComicBookExportElement silent = test::exportElement(QStringLiteral("s"), T::soundEffect, 0, 0.1, 0.1, 0.01, 0.01);
  EXPECT_FALSE(onePage(withElements({silent}), 0).contains(overflow));
}

TEST(ComicBookPreflightTest, BalloonTextIsMeasuredAtItsSizeInsideItsBalloon) {
  // A balloon a quarter of a panel that is a quarter of the page: the share of the frame allows 75
  // characters, yet 60 at 36 points need far more lines than the balloon holds.
  const QString fits = QStringLiteral("Balloon text does not fit inside its balloon.");
  const QString share = QStringLiteral("Text may overflow its frame.");
  ComicBookExportPanel owner = panel(0, 0.1, 0.5);
  // Cut to 60 characters to stay below the 75 that the frame's share allows, so any finding comes
  // from measuring the text.
  const QString line = QStringLiteral("Ahoy there, sailor! Mind the tide. The gulls know the way home.").left(60);
  struct Case {
    double fontSize;
    QString text;
    bool overflows;
  };
  // The same line fails at 36 points and passes at 9, so the font size matters. Line breaks count
  // as well: five short lines at 36 points take 180 of the balloon's 0.25 x 738 = 184.5 points
  // before any spacing or inset. The last case is one unbroken word of 60 letters, which passes
  // although it has no space to wrap at.
  for (const Case& c : {Case{36, line, true}, Case{9, line, false}, Case{36, QStringLiteral("Ho!"), false},
                        Case{36, QStringLiteral("Ho!\nHo!\nHo!\nHo!\nHo!"), true},
                        Case{9, QString(60, u'w'), false}}) {
    ComicBookExportElement b = test::lettering(QStringLiteral("b"), T::balloon, 0, c.text, 0.25, 0.25, 0.5, 0.5, owner.id);
    b.fontSize = c.fontSize;
    const QStringList found = onePage(withElements({b}, {owner}), 0);
    EXPECT_EQ(found.contains(fits), c.overflows) << c.fontSize << " " << c.text.toStdString();
    EXPECT_FALSE(found.contains(share)) << "the share of the frame passes";
  }
  // A caption is left to the share of its frame; a balloon over that share is reported once.
  ComicBookExportElement caption =
      test::lettering(QStringLiteral("c"), T::caption, 0, line, 0.25, 0.25, 0.5, 0.5, owner.id);
  // The same line, size and frame as the first balloon case, which overflowed, so the element's
  // type is the sole difference.
  caption.fontSize = 36;
  EXPECT_FALSE(onePage(withElements({caption}, {owner}), 0).contains(fits));
  // 90 letters exceed the share of 75. The share finding then stands in for the measured one.
  ComicBookExportElement crowded = test::lettering(QStringLiteral("b"), T::balloon, 0, QString(90, u'w'), 0.25, 0.25,
                                                   0.5, 0.5, owner.id);
  const QStringList both = onePage(withElements({crowded}, {owner}), 0);
  EXPECT_TRUE(both.contains(share));
  EXPECT_FALSE(both.contains(fits));
}

TEST(ComicBookPreflightTest, FindingsComePageByPageInCheckOrderWithTheirPage) {
  ComicBookExportDocument document = test::emptyComic();
  // Its right edge is 0.7 + 0.5 = 1.2, so this panel has an order, a frame and, with the next
  // line, a border fault.
  ComicBookExportPanel outside = panel(1, 0.7, 0.5);  // reading order 1 alone: not contiguous
  outside.borderWidth = 0;
  // It has no panel, so the page is its owner: 0.8 + 0.5 = 1.3 leaves both the page and the safe
  // area. Order 5 on a sole element breaks the sequence too.
  ComicBookExportElement leaving = test::lettering(QStringLiteral("e"), T::caption, 5, QStringLiteral("Hi"), 0.8, 0.5,
                                                   0.5, 0.1);
  document.pages = {ComicBookExportPage{QStringLiteral("first"), QStringLiteral("#FFFFFF"), {outside}, {leaving}},
                    ComicBookExportPage{QStringLiteral("second"), QStringLiteral("#FFFFFF"), {}, {}}};
  const std::vector<ComicBookIssue> issues = ComicBookPreflight::run(document);
  // Within a page the panel order comes first, then the panel's own faults, then the element
  // order, then the element's faults. Findings are not sorted by severity: the panel's border
  // warning stands before the element order error.
  const std::vector<ComicBookIssue> expected{
      {S::error, QStringLiteral("Panel reading order must be contiguous."), QStringLiteral("first")},
      {S::error, QStringLiteral("Panel is outside the page."), QStringLiteral("first")},
      {S::warning, QStringLiteral("Panel border width is unusual."), QStringLiteral("first")},
      {S::error, QStringLiteral("Element reading order must be contiguous."), QStringLiteral("first")},
      {S::warning, QStringLiteral("Element leaves its owner bounds."), QStringLiteral("first")},
      {S::warning, QStringLiteral("Lettering extends outside the print-safe area."), QStringLiteral("first")},
  };
  EXPECT_EQ(issues, expected);
}

TEST(ComicBookPreflightTest, DecodesEachAssetOnceAndHandsThePicturesOn) {
  ComicBookExportDocument document = test::sampleComic();
  document.pages[1].elements.push_back(
      test::artworkElement(QStringLiteral("again"), 9, test::kPngArt, 0.1, 0.1, 0.2, 0.2));
  // Replaces the order the helper was given, continuing the page's 0 to 3. With a 9 there would be
  // an order finding, and the check below expects none.
  document.pages[1].elements.back().readingOrder = 4;
  ComicBookDecodedImages decoded;
  EXPECT_TRUE(ComicBookPreflight::run(document, &decoded).empty());
  // Entries are keyed by asset id, so the picture used a second time adds no third entry.
  EXPECT_EQ(decoded.size(), 2);  // the two artworks; the cover is not this check's
  // A missing key would yield an empty picture, so the size also proves that the decoded one was
  // handed on.
  EXPECT_EQ(decoded.value(test::kPngArt).size(), QSize(200, 200));
}

TEST(ComicBookEpubPreflightTest, AddsTheDocumentsOwnFindingsAfterThePrintOnes) {
  ComicBookExportDocument document = test::sampleComic();
  EXPECT_TRUE(ComicBookEpubPreflight::run(document).empty());

  // A title of nothing but spaces counts as missing. The finding concerns the whole book, so it
  // carries no page id.
  document.title = QStringLiteral("   ");
  EXPECT_EQ(ComicBookEpubPreflight::run(document),
            (std::vector<ComicBookIssue>{{S::error, QStringLiteral("Title is required."), std::nullopt}}));

  document = test::sampleComic();
  document.pages.clear();
  // Going without a cover is allowed: the missing pages remain the sole finding.
  document.coverAssetId.reset();
  EXPECT_EQ(messagesOf(ComicBookEpubPreflight::run(document)),
            QStringList{QStringLiteral("At least one comic page is required.")});

  document = test::sampleComic();
  // Moving the last of the orders 0 to 3 to 7 leaves a gap. This print finding must come before
  // the language and cover findings, which belong to the e-book check.
  document.pages.front().elements[3].readingOrder = 7;
  document.language = QStringLiteral("en_US");
  // A cover id that matches no asset is reported as missing bytes; unlike page artwork, it has no
  // separate finding for a missing asset.
  document.coverAssetId = QStringLiteral("no-such-asset");
  EXPECT_EQ(messagesOf(ComicBookEpubPreflight::run(document)),
            (QStringList{QStringLiteral("Element reading order must be contiguous."), QStringLiteral("Language must be a valid BCP 47 tag."),
                         QStringLiteral("Digital cover source bytes are unavailable.")}));
}

TEST(ComicBookEpubPreflightTest, AcceptsLanguageTagsByTheirShapeOnly) {
  ComicBookExportDocument document = test::sampleComic();
  const QString message = QStringLiteral("Language must be a valid BCP 47 tag.");
  // Nothing is looked up in a list of languages, so "english" passes on its shape. Surrounding
  // spaces are ignored.
  for (const char* good : {"en", "en-US", "zh-Hant-TW", "english", " fr-CA "}) {
    document.language = QString::fromUtf8(good);
    EXPECT_FALSE(messagesOf(ComicBookEpubPreflight::run(document)).contains(message)) << good;
  }
  // These fail on an underscore, a single letter, an empty part after the hyphen, no text at all,
  // or a part of nine letters.
  for (const char* bad : {"en_US", "e", "en-", "", "   ", "abcdefghi", "en-abcdefghi"}) {
    document.language = QString::fromUtf8(bad);
    EXPECT_TRUE(messagesOf(ComicBookEpubPreflight::run(document)).contains(message)) << bad;
  }
}

TEST(ComicBookEpubPreflightTest, ChecksTheDigitalCover) {
  struct Case {
    std::optional<QByteArray> bytes;
    std::optional<QString> alt;
    QStringList expected;
  };
  // Missing bytes end the cover's checks, so the third case says nothing of its absent alt text.
  // Bytes that are present but do not decode let the alt text check go on, which gives two
  // findings. Page artwork differs here: it reports missing alt text even without bytes.
  const Case cases[] = {
      {test::filledPicture(10, 10, "JPEG"), QStringLiteral("Night sea"), {}},
      {test::filledPicture(10, 10, "PNG"), QStringLiteral(" "), {QStringLiteral("Digital cover needs alt text.")}},
      {QByteArray(), std::nullopt, {QStringLiteral("Digital cover source bytes are unavailable.")}},
      {QByteArrayLiteral("not a picture"), std::nullopt,
       {QStringLiteral("Digital cover source is corrupt or unsupported."), QStringLiteral("Digital cover needs alt text.")}},
  };
  for (const Case& c : cases) {
    ComicBookExportDocument document = test::emptyComic();
    document.coverAssetId = QStringLiteral("cover");
    document.assets = {test::exportAsset(QStringLiteral("cover"), c.bytes, 1200, 1800, c.alt)};
    EXPECT_EQ(messagesOf(ComicBookEpubPreflight::run(document)), c.expected);
    // The cover belongs to no page, so its findings must leave the page id unset.
    for (const ComicBookIssue& issue : ComicBookEpubPreflight::run(document)) EXPECT_FALSE(issue.pageId.has_value());
  }
}

}  // namespace
}  // namespace qv
