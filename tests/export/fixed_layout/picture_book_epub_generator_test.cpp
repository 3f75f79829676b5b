// The picture book as fixed-layout EPUB: the mapping onto the export model, the refusals, and the
// written book read by the EPUB checker.

#include "export/fixed_layout/picture_book_epub_generator.h"

#include "export/fixed_layout/comic_book_epub_generator.h"
#include "export/fixed_layout/fixed_layout_page_painter.h"

#include "platform/core/errors.h"
#include "tests/export/fixed_layout/picture_book_export_support.h"
#include "tests/support/await_task.h"
#include "tests/support/required_asset.h"

#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace test;
using T = ComicBookExportElementType;

// The checker test goes ahead only when this file exists and a java executable is found on the
// search path.
const QString kEpubCheckerJar = QStringLiteral("/usr/share/java/epubcheck.jar");

// A two-spread book: a described cover, a WebP picture turned on the first page with a text block
// holding markup characters, an unplaced draft, and British English.
PictureBookOutputSources sampleBook() {
  // The stored pixel sizes are large while the encoded pictures are tiny, in the same proportions:
  // 1800 x 2250 against 36 x 45 for the cover, 2400 x 3000 against 24 x 30 for the river. Checks
  // that rest on the stored size therefore see a large picture without the tests having to encode
  // one.
  PictureBookOutputSources sources;
  sources.document = pictureDocument(576, 720, 36);
  sources.document.language = QStringLiteral("en-GB");
  sources.document.publisher = QStringLiteral("Bramble Lane Books");
  sources.document.isbn = QStringLiteral("9780306406157");
  sources.document.coverAssetId = pictureId(5);
  addAsset(sources, pictureAsset(5, "cover.png", 1800, 2250, QStringLiteral("The otter on a moonlit jetty")),
           filledPicture(36, 45, "PNG", QColor(20, 30, 90)));
  addAsset(sources, pictureAsset(1, "river.webp", 2400, 3000, QStringLiteral("A river bend at dusk"), "image/webp"),
           filledPicture(24, 30, "WEBP", QColor(200, 120, 40)));
  // This asset has no alternative text, and no element of the sample places it. The mapping test
  // places it later to see the accessibility summary change.
  addAsset(sources, pictureAsset(2, "draft.png", 800, 800, std::nullopt), filledPicture(8, 8, "PNG"));
  const QString words = QStringLiteral(R"([{"insert":"Otter <&> the lantern\n"}])");
  // The list is stored against its sort order: spreads[0] is the second spread, and spreads[1] is
  // the first, with pages 201 and 202. Tests that edit spreads[1].pages->at(1) are therefore
  // changing page 202, the second page of the finished book.
  sources.spreads = {
      pictureSpread(101, 1, {picturePage(203, 0, {pictureElement(13, "text", 0, frame(0.1, 0.1, 0.8, 0.2),
                                                                 textBlock(QStringLiteral(R"([{"insert":"The end"}])")))})}),
      pictureSpread(100, 0,
                    {picturePage(201, 0,
                                 {pictureElement(10, "image", 0, frame(0, 0, 1, 1, 12), placing(pictureId(1).toString())),
                                  pictureElement(11, "text", 1, frame(0.1, 0.7, 0.8, 0.2),
                                                 textBlock(words, QStringLiteral(R"(,"color":"#FFEEDD","alignment":"center")")))}),
                     picturePage(202, 1, {}, QStringLiteral("#F4E9D8"))}),
  };
  return sources;
}

// Checks the stretch in three places that have to agree: the page markup, the pixels of the
// painted preview and the rectangle from placeFramedPicture. Markup and preview share one export
// document and one set of prepared assets, so a difference between them would come from the
// drawing and not from the input.
TEST(PictureBookEpubGeneratorTest, TheEbookStretchesAPicturesCropOverItsFrameAsThePrintAndTheCanvasDo) {
  // A 40 x 20 picture red in its left quarter, green elsewhere, whole in a square frame: stretched, the
  // red quarter shows at the frame's left; covering the frame it would be cut away.
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::green);
  // The painter is a temporary that is destroyed at the end of this statement, so painting has
  // finished before the image is saved below.
  QPainter(&picture).fillRect(0, 0, 10, 20, Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  PictureBookOutputSources sources;
  sources.document = pictureDocument(576, 576, 36);
  addAsset(sources, pictureAsset(1, "reeds.png", 40, 20, QStringLiteral("Reeds by the water")), png);
  sources.spreads = {pictureSpread(100, 0, {picturePage(201, 0, {pictureElement(10, "image", 0, frame(0.1, 0.1, 0.5, 0.5),
                                                                                 placing(pictureId(1).toString()))})})};
  const ComicBookExportDocument document = PictureBookEpubGenerator::_toExportDocument(sources, {}, QStringLiteral("en"));
  EXPECT_EQ(document.pictureFit, FramedPictureFit::stretch);
  const ComicBookEpubAssets images = ComicBookEpubGenerator::_prepareAssets(document.assets);
  const QString markup = ComicBookEpubGenerator::_pageXhtml(document, document.pages.front(), 0, images);
  // The viewBox spans the whole 40 x 20 picture because the placement has no crop. The value none
  // for preserveAspectRatio is what lets SVG scale the two axes separately; other values keep the
  // proportions.
  EXPECT_TRUE(markup.contains(QStringLiteral("viewBox=\"0 0 40 20\" preserveAspectRatio=\"none\""))) << markup.toStdString();

  // The preview paints onto a 576 x 576 image, one pixel to a point, so page positions in points
  // can be read directly as pixel positions.
  const FixedLayoutPagePainter preview(std::make_shared<const ComicBookExportDocument>(document), images);
  QImage page(576, 576, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter onPage(&page);
  preview.paintPage(onPage, document.pages.front());
  onPage.end();
  // The frame in points: 0.1 x 576 = 57.6 for the left and top edges, and 0.5 x 576 = 288 for each
  // side.
  const QRectF box(57.6, 57.6, 288, 288);
  const QRectF placed = placeFramedPicture(QSizeF(40, 20), {}, box, FramedPictureFit::stretch);
  EXPECT_EQ(placed, box);
  // Stretched, 40 picture pixels span 288 points, or 7.2 each, so the red quarter reaches 72
  // points into the frame. A sample 30 points in is red and one 100 points in is green. Covering
  // the frame from its centre would scale by 14.4 and cut 144 points off each side, which is
  // exactly the red quarter.
  EXPECT_EQ(page.pixelColor(QPoint(int(box.x() + 30), int(box.center().y()))), QColor(Qt::red));
  EXPECT_EQ(page.pixelColor(QPoint(int(box.x() + 100), int(box.center().y()))), QColor(Qt::green));
}

// Follows one deliberately irregular page through _toExportDocument. The order of the results, the
// defaults and the values passed on unchanged are each checked on the element that provokes them,
// so a new element here also shifts the indexes used below.
TEST(PictureBookEpubGeneratorTest, MapsTheBookOntoTheExportModelAsStored) {
  PictureBookOutputSources sources = sampleBook();
  // Gaps and repeats in the stored order, an element of another kind and values beyond the page.
  sources.spreads[1].pages->at(1).elements = std::vector<PictureBookPageElement>{
      pictureElement(20, "text", 5, frame(-0.1, 0, 1.2, 1, -30),
                     textBlock(QStringLiteral(R"([{"insert":"Splash"},{"insert":{"image":"x"}},{"insert":"!\n\n"}])"),
                               QStringLiteral(R"(,"style":{"fontSize":300,"bold":true,"italic":"yes"})"))),
      pictureElement(21, "shape", 2, frame(0, 0, 1, 1)),
      pictureElement(22, "image", 2, QStringLiteral("not json"), QStringLiteral(R"({"assetId":"%1","crop":{"x":0.25,"width":0.5}})").arg(pictureId(2).toString())),
      pictureElement(23, "text", 0, frame(0.2, 0.2, 0.3, 0.3), QStringLiteral("{}")),
  };
  // Both arguments win over what the document stores: the creator is not the stored Mira Tallowby,
  // and the language is cy although the sample says en-GB.
  const ComicBookExportDocument d =
      PictureBookEpubGenerator::_toExportDocument(sources, QStringLiteral("Given Creator"), QStringLiteral("cy"));
  EXPECT_EQ(d.id, pictureId(900).toString());
  EXPECT_EQ(d.title, "The Lantern Otter");
  EXPECT_EQ(d.creator, QStringLiteral("Given Creator"));
  EXPECT_EQ(d.language, "cy");
  EXPECT_EQ(d.publisher, QStringLiteral("Bramble Lane Books"));
  EXPECT_EQ(d.isbn, QStringLiteral("9780306406157"));
  EXPECT_EQ(d.coverAssetId, pictureId(5).toString());
  // The draft picture placed on the second spread has no alternative text: none is claimed.
  EXPECT_EQ(d.accessibilitySummary, QStringLiteral("Fixed-layout picture book with ordered text."));
  // The untouched sample has the same draft without alternative text, but there it is not placed.
  // The summary depends on the pictures that are placed, not on every asset the book carries.
  EXPECT_EQ(PictureBookEpubGenerator::_toExportDocument(sampleBook(), {}, QStringLiteral("en")).accessibilitySummary,
            QStringLiteral("Fixed-layout picture book with ordered text and alternative text for meaningful illustrations."));
  EXPECT_EQ(d.readingDirection, "leftToRight");
  EXPECT_EQ(d.trimWidthPt, 576);
  EXPECT_EQ(d.trimHeightPt, 720);
  EXPECT_EQ(d.safeMarginPt, 36);

  ASSERT_EQ(d.pages.size(), 3u);
  // Spread order comes first and page order second: spread 100 gives pages 201 and 202, then
  // spread 101 gives page 203, although spread 101 comes first in the list.
  EXPECT_EQ(d.pages[0].id, pictureId(201).toString()) << "spreads and pages in their stored order";
  EXPECT_EQ(d.pages[1].backgroundColor, "#F4E9D8");
  EXPECT_EQ(d.pages[2].id, pictureId(203).toString());
  EXPECT_TRUE(d.pages[1].panels.empty());

  const std::vector<ComicBookExportElement>& e = d.pages[1].elements;
  ASSERT_EQ(e.size(), 3u) << "the shape is left out";
  struct Row {
    int id;
    T type;
    std::int64_t sortOrder, readingOrder;
  };
  // Elements are sorted by their stored order, which is kept as it is, while the reading order is
  // counted afresh without gaps. Stored orders 0, 2 and 5 become reading orders 0, 1 and 2, and
  // the shape, which also had order 2, uses up no number.
  const std::vector<Row> rows{{23, T::text, 0, 0}, {22, T::artwork, 2, 1}, {20, T::text, 5, 2}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(e[i].id, pictureId(rows[i].id).toString()) << i;
    EXPECT_EQ(e[i].type, rows[i].type) << i;
    EXPECT_EQ(e[i].sortOrder, rows[i].sortOrder) << i;
    EXPECT_EQ(e[i].readingOrder, rows[i].readingOrder) << i;
    EXPECT_EQ(e[i].panelId, std::nullopt) << i;
  }
  // A text without payload takes every default.
  EXPECT_EQ(e[0].text, QString());
  EXPECT_EQ(e[0].fontSize, 18);
  EXPECT_EQ(e[0].alignment, "left");
  EXPECT_EQ(e[0].color, "#000000");
  EXPECT_FALSE(e[0].bold);
  // Unreadable geometry is an empty frame; the crop is passed on as stored.
  EXPECT_EQ((std::vector<double>{e[1].x, e[1].y, e[1].width, e[1].height}), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(e[1].assetId, pictureId(2).toString());
  EXPECT_EQ(e[1].text, QString());
  // The stored crop names only x and width. The missing y falls back to 0 and the missing height
  // to 1, so the crop is the middle half of the picture at full height.
  EXPECT_EQ((std::vector<double>{e[1].cropX, e[1].cropY, e[1].cropWidth, e[1].cropHeight}),
            (std::vector<double>{0.25, 0, 0.5, 1}));
  // Values are not clamped; the text drops the embed and the line breaks at its end.
  EXPECT_EQ((std::vector<double>{e[2].x, e[2].y, e[2].width, e[2].height, e[2].rotationDegrees}),
            (std::vector<double>{-0.1, 0, 1.2, 1, -30}));
  EXPECT_EQ(e[2].text, QStringLiteral("Splash!"));
  // The size comes from the nested style object and is kept at 300, far above the default of 18.
  EXPECT_EQ(e[2].fontSize, 300);
  EXPECT_TRUE(e[2].bold);
  EXPECT_FALSE(e[2].italic) << "only true itself sets italic";
  // The remaining fields belong to the shared export model. The picture book's payload sets none
  // of them here, so they hold fixed values.
  EXPECT_EQ(e[2].balloonShape, "speech");
  EXPECT_EQ(e[2].fill, "#FFFFFF");
  EXPECT_EQ(e[2].outline, "#000000");
  EXPECT_EQ(e[2].outlineWidth, 1.5);

  // Every illustration travels, placed or not, with its bytes when it has them.
  ASSERT_EQ(d.assets.size(), 3u);
  // The map holds pointers into d.assets, which stay valid because d is const and outlives the
  // map.
  std::map<QString, const ComicBookExportAsset*> byId;
  for (const ComicBookExportAsset& a : d.assets) byId[a.id] = &a;
  ASSERT_TRUE(byId.count(pictureId(2).toString()));
  EXPECT_TRUE(byId[pictureId(2).toString()]->bytes.has_value());
  EXPECT_EQ(byId[pictureId(1).toString()]->pixelWidth, 2400);
  EXPECT_EQ(byId[pictureId(5).toString()]->altText, QStringLiteral("The otter on a moonlit jetty"));
  // Taking away the bytes does not take away the asset: it is still exported, with no bytes set,
  // and the other two keep theirs.
  sources.assetBytes.remove(pictureId(2).toString());
  const ComicBookExportDocument without = PictureBookEpubGenerator::_toExportDocument(sources, {}, QStringLiteral("en"));
  EXPECT_EQ(std::count_if(without.assets.begin(), without.assets.end(),
                          [](const ComicBookExportAsset& a) { return !a.bytes; }),
            1);
}

// The text is dropped when the placeholder is all it says, its closing line break aside. Text that
// merely begins with the same words is kept, so a comparison by prefix would fail here. The kept
// element has stored order 1 but reading order 0, which shows that the numbering happens after the
// placeholder is removed.
TEST(PictureBookEpubGeneratorTest, ANewBlocksUntouchedWordsAreLeftOutOfTheBook) {
  PictureBookOutputSources sources = sampleBook();
  sources.spreads[1].pages->at(1).elements = std::vector<PictureBookPageElement>{
      pictureElement(30, "text", 0, frame(0.1, 0.1, 0.8, 0.2),
                     textBlock(QStringLiteral(R"([{"insert":"Type your story here\n"}])"))),
      pictureElement(31, "text", 1, frame(0.1, 0.4, 0.8, 0.2),
                     textBlock(QStringLiteral(R"([{"insert":"Type your story here, whispered the reeds.\n"}])")))};
  const ComicBookExportDocument d = PictureBookEpubGenerator::_toExportDocument(sources, std::nullopt, QStringLiteral("en"));
  ASSERT_EQ(d.pages.size(), 3u);
  ASSERT_EQ(d.pages[1].elements.size(), 1u) << "the placeholder went into the book";
  EXPECT_EQ(d.pages[1].elements[0].id, pictureId(31).toString());
  EXPECT_EQ(d.pages[1].elements[0].readingOrder, 0);
}

// Two layers can refuse a book. The picture book's own preflight stops the first two cases with
// its own message; the third passes that preflight and is stopped by the comic writer underneath,
// whose message must arrive unchanged. Export and preview are tried separately because their
// messages differ.
TEST(PictureBookEpubGeneratorTest, RefusesBlockedBooksAndPassesTheWritersRefusalOn) {
  struct Case {
    const char* what;
    std::function<void(PictureBookOutputSources&)> change;
    QString exportError;
    QString previewError;
  };
  const QString blockedExport = QStringLiteral("Picture-book EPUB export has blocking preflight issues.");
  const QString blockedPreview = QStringLiteral("Picture-book EPUB preview has blocking preflight issues.");
  // A title holding just a space counts as missing. The removed bytes belong to picture 1, which
  // the first page places; the unplaced draft would not serve for this case.
  const std::vector<Case> cases{
      {"no title", [](PictureBookOutputSources& s) { s.document.title = QStringLiteral(" "); }, blockedExport, blockedPreview},
      {"a placed picture never downloaded", [](PictureBookOutputSources& s) { s.assetBytes.remove(pictureId(1).toString()); },
       blockedExport, blockedPreview},
      {"a language the writer does not accept", [](PictureBookOutputSources& s) { s.document.language = QStringLiteral("en_GB"); },
       QStringLiteral("Comic EPUB export has blocking preflight issues."),
       QStringLiteral("Comic EPUB preview has blocking preflight issues.")},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh sample, so one change cannot carry over into the next.
    PictureBookOutputSources sources = sampleBook();
    c.change(sources);
    // Ties the expected message to the preflight result: blocking for the first two cases, not
    // blocking for the language case.
    EXPECT_EQ(hasBlockingIssue(PictureBookEpubGenerator::preflight(sources)), c.exportError == blockedExport) << c.what;
    try {
      (void)qvtest::await(PictureBookEpubGenerator::generate(sources, comicFontLoader(), Timestamp::fromMillis(0)));
      // Reached only when nothing was thrown, so a book that is wrongly accepted fails the test
      // instead of passing unnoticed.
      ADD_FAILURE() << c.what;
    } catch (const Error& error) {
      EXPECT_EQ(error.message(), c.exportError) << c.what;
    }
    try {
      (void)PictureBookEpubGenerator::previewHtml(sources);
      ADD_FAILURE() << c.what;
    } catch (const Error& error) {
      EXPECT_EQ(error.message(), c.previewError) << c.what;
    }
  }
  // The unchanged sample must still produce a preview, with its markup characters escaped as text.
  const QString html = PictureBookEpubGenerator::previewHtml(sampleBook());
  EXPECT_TRUE(html.contains(QStringLiteral("Otter &lt;&amp;&gt; the lantern"))) << html.left(400).toStdString();
}

// The spine properties follow from the number of pages in a spread: one page is centred, two
// become left and right, and three get no property. Spreads are counted separately, so a single
// page at the start does not shift the sides of the pair after it.
TEST(PictureBookEpubGeneratorTest, FacingPagesArePairedInTheSpineAndASinglePageStandsAlone) {
  QV_REQUIRE_INSTALLED(comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  struct Case {
    const char* what;
    std::vector<int> pagesPerSpread;  // in reading order
    QStringList sides;                // each page's spine properties, "" for none
  };
  const QString left = QStringLiteral("page-spread-left");
  const QString right = QStringLiteral("page-spread-right");
  const QString alone = QStringLiteral("rendition:page-spread-center");
  const std::vector<Case> cases{
      {"a single page, then facing pages", {1, 2}, {alone, left, right}},
      {"two facing spreads", {2, 2}, {left, right, left, right}},
      {"three pages across a spread, left to the reader", {3, 1}, {QString(), QString(), QString(), alone}},
      {"a spread without pages adds nothing", {2, 0, 1}, {left, right, alone}},
  };
  for (const Case& c : cases) {
    PictureBookOutputSources sources = sampleBook();
    sources.spreads.clear();
    int page = 300;
    for (std::size_t s = 0; s < c.pagesPerSpread.size(); ++s) {
      std::vector<PictureBookPage> pages;
      // Stored in reverse: the spine follows the pages' order, not the list's.
      for (int p = c.pagesPerSpread[s] - 1; p >= 0; --p)
        pages.push_back(picturePage(page++, p, {pictureElement(page, "text", 0, frame(0.1, 0.1, 0.8, 0.2),
                                                               textBlock(QStringLiteral(R"([{"insert":"Ripple"}])")))}));
      sources.spreads.push_back(pictureSpread(100 + int(s), std::int64_t(s), std::move(pages)));
    }
    const QString opf = openPackage(qvtest::await(PictureBookEpubGenerator::generate(sources, comicFontLoader(),
                                                                                     Timestamp::fromMillis(0))))
                            .text(QStringLiteral("EPUB/package.opf"));
    QStringList spine;
    for (int i = 0; i < c.sides.size(); ++i) {
      // Page names count through the whole book and not within a spread, padded to four digits:
      // page-0001, page-0002 and so on.
      const QString name = QStringLiteral("page-%1").arg(i + 1, 4, 10, QLatin1Char('0'));
      spine << (c.sides[i].isEmpty() ? QStringLiteral("    <itemref idref=\"%1\" />").arg(name)
                                     : QStringLiteral("    <itemref idref=\"%1\" properties=\"%2\" />").arg(name, c.sides[i]));
    }
    // The closing tag is part of the expected text, so an extra page after the last expected one
    // makes the match fail.
    EXPECT_TRUE(opf.contains(spine.join(u'\n') + QStringLiteral("\n  </spine>"))) << c.what << "\n" << opf.toStdString();
  }
}

TEST(PictureBookEpubGeneratorTest, TheEpubCheckerFindsNothing) {
  const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
  QV_REQUIRE_INSTALLED(!java.isEmpty() && QFileInfo::exists(kEpubCheckerJar), "The EPUB checker (epubcheck with Java)");
  QV_REQUIRE_INSTALLED(comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The fixed timestamp keeps the current time out of the book.
  const QByteArray epub = qvtest::await(
      PictureBookEpubGenerator::generate(sampleBook(), comicFontLoader(), Timestamp::parseIso(u"2027-02-01T09:00:00Z")),
      std::chrono::seconds(60));
  const QString path = dir.filePath(QStringLiteral("picture-book.epub"));
  ASSERT_TRUE(writeFile(path, epub));
  // Java compiles and runs the given source file directly, with the checker's jar on the class
  // path. The path to that source is built from the QV_SOURCE_DIR environment variable, so it must
  // name the source root. The two -XX options keep a short run light, with the quick compiler and
  // the serial collector.
  const ProcessResult result = runProcess(
      java, {QStringLiteral("-XX:TieredStopAtLevel=1"), QStringLiteral("-XX:+UseSerialGC"), QStringLiteral("-cp"),
             kEpubCheckerJar, qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/tests/export/epub/check_epubs.java"), path});
  EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
  // The file name in this message is the one chosen for the temporary file above; the two must
  // change together.
  EXPECT_TRUE(result.output.contains(QStringLiteral("picture-book.epub: 0 errors, 0 warnings"))) << result.output.toStdString();

  const Package files = openPackage(epub);
  // The text of all the XHTML entries is joined, so the checks below show that something was
  // written but not on which page.
  QString pages;
  for (const auto& [name, bytes] : files.entries) {
    if (name.endsWith(QStringLiteral(".xhtml"))) pages += QString::fromUtf8(bytes);
  }
  EXPECT_TRUE(pages.contains(QStringLiteral("Otter &lt;&amp;&gt; the lantern")));
  EXPECT_TRUE(pages.contains(QStringLiteral("A river bend at dusk")));
  // The bracket is left open so that the match does not depend on what follows the angle.
  EXPECT_TRUE(pages.contains(QStringLiteral("rotate(12")));
}

}  // namespace
}  // namespace qv
