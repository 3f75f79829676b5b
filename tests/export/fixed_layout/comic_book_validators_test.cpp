// The written fixed-layout files read by the standard tools: the EPUB checker and xmllint on the
// e-book, qpdf and poppler on the print PDF (its boxes, fonts, text and what its first page shows).

#include "export/fixed_layout/comic_book_epub_generator.h"
#include "export/fixed_layout/comic_book_pdf_generator.h"

#include "tests/export/fixed_layout/comic_export_support.h"
#include "tests/support/await_task.h"
#include "tests/support/required_asset.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

// A fixed path, not one searched for, so the checker test asks whether the jar exists before it
// starts Java.
const QString kCheckerJar = QStringLiteral("/usr/share/java/epubcheck.jar");

// Blocks until the generator's task is done, for at most 60 seconds. The time passed in is a
// constant, so no run depends on the clock.
QByteArray epubOf(const ComicBookExportDocument& document) {
  return qvtest::await(ComicBookEpubGenerator::generate(document, test::comicFontLoader(),
                                                        Timestamp::parseIso(u"2026-10-01T12:00:00Z")),
                       std::chrono::seconds(60));
}

// The key of each entry becomes the file name, and TheEpubCheckerFindsNothing looks for that same
// name in the checker's output, so keys have to be unique and fit for a file name.
std::map<QString, ComicBookExportDocument> epubVariants() {
  ComicBookExportDocument rightToLeft = test::sampleComic();
  rightToLeft.readingDirection = QStringLiteral("rightToLeft");
  // A page size with fractions of a point, where the sample's 477 x 738 is whole.
  rightToLeft.trimWidthPt = 595.44;
  rightToLeft.trimHeightPt = 841.68;
  // The ampersand, quotes and angle brackets have to be escaped in XML, and the colon, slash and
  // question mark are awkward in file names, so a title copied raw into either would show up here.
  rightToLeft.title = QStringLiteral("Night: Part 1/2? & \"more\" <soon>");
  ComicBookExportDocument noCover = test::sampleComic();
  // Only the reference goes; the cover picture itself stays in the document's assets.
  noCover.coverAssetId.reset();
  // The second page's art frame still waits for its picture.
  ComicBookExportDocument awaitingArt = test::sampleComic();
  // This relies on sampleComic putting the lantern artwork first on its second page. The id
  // becomes empty while the element stays in place.
  awaitingArt.pages[1].elements.front().assetId = QString();
  return {{QStringLiteral("sample"), test::sampleComic()},
          {QStringLiteral("rtl"), rightToLeft},
          {QStringLiteral("nocover"), noCover},
          {QStringLiteral("awaiting-art"), awaitingArt}};
}

// Writes every variant first and hands them all to one Java process, so the virtual machine starts
// once and not once per book.
TEST(ComicBookValidatorsTest, TheEpubCheckerFindsNothing) {
  const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
  QV_REQUIRE_INSTALLED(!java.isEmpty() && QFileInfo::exists(kCheckerJar), "The EPUB checker (epubcheck with Java)");
  QV_REQUIRE_INSTALLED(test::comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The two -XX options pick the quick compiler and the simplest collector, which suit a short
  // run. Java is given a source file here and compiles it in memory, with the checker's jar on the
  // class path. QV_SOURCE_DIR has to be set for that file to be found.
  QStringList arguments{QStringLiteral("-XX:TieredStopAtLevel=1"), QStringLiteral("-XX:+UseSerialGC"),
                        QStringLiteral("-cp"), kCheckerJar,
                        qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/tests/export/epub/check_epubs.java")};
  // Kept in a variable because two loops walk it: one writes the files, the other looks for their
  // names in the output.
  const auto variants = epubVariants();
  for (const auto& [name, document] : variants) {
    const QString path = dir.filePath(name + QStringLiteral(".epub"));
    ASSERT_TRUE(test::writeFile(path, epubOf(document)));
    arguments << path;
  }
  const test::ProcessResult result = test::runProcess(java, arguments);
  EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
  for (const auto& [name, document] : variants) {
    // The exit code covers the run as a whole; this line shows that each book was really looked at
    // and had zero of both counts.
    EXPECT_TRUE(result.output.contains(name + QStringLiteral(".epub: 0 errors, 0 warnings"))) << result.output.toStdString();
  }
}

TEST(ComicBookValidatorsTest, EveryXmlPartIsWellFormed) {
  const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
  QV_REQUIRE_INSTALLED(!xmllint.isEmpty(), "xmllint (libxml2-utils)");
  QV_REQUIRE_INSTALLED(test::comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // --noout stops xmllint from printing the parsed documents, and --nonet keeps it from fetching
  // DTDs over the network.
  QStringList arguments{QStringLiteral("--noout"), QStringLiteral("--nonet")};
  for (const auto& [name, document] : epubVariants()) {
    ASSERT_TRUE(test::writeXmlParts(test::openPackage(epubOf(document)), dir.filePath(name), arguments));
  }
  // The floor is 17: the two options above plus fifteen extracted parts. Unpacking that yields
  // next to nothing fails here, before xmllint could succeed on too few files.
  ASSERT_GE(arguments.size(), 2 + 3 * 5);
  const test::ProcessResult result = test::runProcess(xmllint, arguments);
  EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
}

// Generates a document's PDF on construction and keeps it in a temporary folder that is removed
// with the object. Tools can read the file only while the object lives, but an image from
// firstPage is already loaded and outlives it.
class ComicPdfFile {
 public:
  explicit ComicPdfFile(const ComicBookExportDocument& document) {
    // The last argument is true only for a document with bleed, which is how the tests with and
    // without crop marks differ.
    m_bytes = qvtest::await(ComicBookPdfGenerator::generate(document, test::comicFontLoader(), document.bleedPt > 0),
                            std::chrono::seconds(60));
    test::writeFile(path(), m_bytes);
  }
  QString path() const { return m_dir.filePath(QStringLiteral("comic.pdf")); }
  // An absent tool gives an empty program path, so tests call toolsPresent before they build one
  // of these.
  test::ProcessResult run(const QString& tool, QStringList arguments) const {
    return test::runProcess(QStandardPaths::findExecutable(tool), arguments);
  }
  // The first page at 72 dots per inch: one pixel per point.
  QImage firstPage() const {
    const QString prefix = m_dir.filePath(QStringLiteral("page"));
    // With -singlefile the output is exactly the prefix plus .ppm. Without it pdftoppm adds a page
    // number to the name, and the path read below would not exist.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                     QStringLiteral("-singlefile"), path(), prefix});
    return QImage(prefix + QStringLiteral(".ppm"));
  }

 private:
  QTemporaryDir m_dir;
  QByteArray m_bytes;
};

bool toolsPresent() {
  for (const char* tool : {"qpdf", "pdfinfo", "pdffonts", "pdftotext", "pdftoppm", "pdfimages"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
  }
  return true;
}

// Each tool's listing is checked as text. The expected numbers come from sampleComic, so a change
// to its size, names, pictures or wording has to be followed here.
TEST(ComicBookValidatorsTest, ThePrintPdfPassesTheToolsWithItsBoxesFontsAndText) {
  QV_REQUIRE_INSTALLED(toolsPresent(), "qpdf and poppler-utils");
  QV_REQUIRE_INSTALLED(test::comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  const ComicPdfFile pdf(test::sampleComic());
  const test::ProcessResult check = pdf.run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf.path()});
  EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
  EXPECT_TRUE(check.output.contains(QStringLiteral("No syntax or stream encoding errors found"))) << check.output.toStdString();

  // simplified() turns the padding between label and value into one space, so the searches below
  // don't depend on pdfinfo's column widths.
  const QString info = pdf.run(QStringLiteral("pdfinfo"), {QStringLiteral("-box"), pdf.path()}).output.simplified();
  EXPECT_TRUE(info.contains(QStringLiteral("Title: The Tidewater Lamps"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Author: Ines Korrow"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Pages: 2"))) << info.toStdString();
  // The bleed of 9 is added on both sides: 477 + 2 * 9 = 495 and 738 + 2 * 9 = 756. The trim box
  // is the same page less that bleed, from 9 to 486 across and from 9 to 747 up.
  EXPECT_TRUE(info.contains(QStringLiteral("MediaBox: 0.00 0.00 495.00 756.00"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("BleedBox: 0.00 0.00 495.00 756.00"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("TrimBox: 9.00 9.00 486.00 747.00"))) << info.toStdString();

  const QString fonts = pdf.run(QStringLiteral("pdffonts"), {pdf.path()}).output;
  // The first two lines are the column titles and the rule of dashes under them.
  const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
  ASSERT_FALSE(rows.isEmpty()) << fonts.toStdString();
  for (const QString& row : rows) {
    // A font embedded as a subset carries a tag of six capitals and a plus sign before its name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+LiberationSans")).match(row).hasMatch()) << row.toStdString();
    EXPECT_TRUE(row.contains(QStringLiteral(" yes yes "))) << row.toStdString();  // embedded, subset
  }

  // The JPEG artwork goes in as its own file (DCT), the cropped PNG as pixels.
  const QStringList images = pdf.run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf.path()})
                                 .output.split(u'\n', Qt::SkipEmptyParts)
                                 .mid(2);
  // The sample has three pictures, but the digital cover isn't placed on a page and must not reach
  // the print file.
  ASSERT_EQ(images.size(), 2) << images.join(u'\n').toStdString();
  // The columns are width, height, colour, components, bits and encoding. 300 x 460 is the size of
  // the encoded picture, not the 1500 x 2300 stated on its asset.
  EXPECT_TRUE(images[0].simplified().contains(QStringLiteral(" 300 460 rgb 3 8 jpeg "))) << images[0].toStdString();
  // The crop takes half the width of a 200 x 200 picture, which leaves 100 x 200.
  EXPECT_TRUE(images[1].simplified().contains(QStringLiteral(" 100 200 rgb 3 8 image "))) << images[1].toStdString();

  const QString text = pdf.run(QStringLiteral("pdftotext"), {pdf.path(), QStringLiteral("-")}).output;
  // The speech is searched by its first three words only, so a line break after them does no harm;
  // "night." stands after the line break in the text element.
  for (const char* words : {"Light the second", "Vell harbour.", "Quiet now.", "NOW!", "night."}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words << "\n" << text.toStdString();
  }
}

TEST(ComicBookValidatorsTest, TheFirstPageShowsBleedCropMarksBordersAndAClockwiseTurn) {
  QV_REQUIRE_INSTALLED(toolsPresent(), "qpdf and poppler-utils");
  QV_REQUIRE_INSTALLED(test::comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  const ComicPdfFile pdf(test::sampleComic());
  const QImage page = pdf.firstPage();
  ASSERT_EQ(page.size(), QSize(495, 756));
  // The page colour reaches into the bleed; the marks sit on the trim lines in it.
  EXPECT_EQ(page.pixelColor(3, 3).name(), QStringLiteral("#fff6e0"));
  EXPECT_EQ(page.pixelColor(3, 30).name(), QStringLiteral("#fff6e0"));
  // The trim lines lie at 9 and 486 across, 9 and 747 down. These four points sit in the bleed on
  // the extension of a trim line, two at the top left corner and two at the bottom right.
  EXPECT_LT(test::darkestAround(page, 3, 9, 1), 200);
  EXPECT_LT(test::darkestAround(page, 9, 3, 1), 200);
  EXPECT_LT(test::darkestAround(page, 491, 747, 1), 200);
  EXPECT_LT(test::darkestAround(page, 486, 752, 1), 200);
  // Between the marks the bleed keeps the page colour, whose grey is about 245. This shows that
  // the dark spots above are marks and not a dark edge.
  EXPECT_GT(test::darkestAround(page, 3, 20, 1), 230);
  // The wide panel's border along its top edge, over its light fill.
  EXPECT_LT(test::darkestAround(page, 247, 46), 80);
  const QColor art = page.pixelColor(60, 200);  // the JPEG artwork inside the panel
  // JPEG is lossy, so the colour (30, 60, 150) given in sampleComic is matched within 4 steps.
  EXPECT_NEAR(art.red(), 30, 4);
  EXPECT_NEAR(art.green(), 60, 4);
  EXPECT_NEAR(art.blue(), 150, 4);
  // The turned panel: a point of its top edge 100 points right of its centre lies lower when turned
  // clockwise (368, 434) than counter-clockwise (323, 399).
  EXPECT_LT(test::darkestAround(page, 368, 434), 80);
  // This point falls inside the caption's box, whose light fill has a grey of about 234. Moving
  // the caption or darkening its fill in sampleComic would upset the check.
  EXPECT_GT(test::darkestAround(page, 323, 399), 150);
}

TEST(ComicBookValidatorsTest, WithoutBleedThePageIsTheTrimAndCarriesNoMarks) {
  QV_REQUIRE_INSTALLED(toolsPresent(), "qpdf and poppler-utils");
  QV_REQUIRE_INSTALLED(test::comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  ComicBookExportDocument document = test::sampleComic();
  document.bleedPt = 0;
  document.creator.reset();
  const ComicPdfFile pdf(document);
  const QString info = pdf.run(QStringLiteral("pdfinfo"), {QStringLiteral("-box"), pdf.path()}).output.simplified();
  EXPECT_TRUE(info.contains(QStringLiteral("MediaBox: 0.00 0.00 477.00 738.00"))) << info.toStdString();
  EXPECT_FALSE(info.contains(QStringLiteral("Author:"))) << "a book without a creator has no author entry";
  EXPECT_TRUE(info.contains(QStringLiteral("TrimBox: 0.00 0.00 477.00 738.00"))) << info.toStdString();
  const QImage page = pdf.firstPage();
  ASSERT_EQ(page.size(), QSize(477, 738));
  EXPECT_EQ(page.pixelColor(2, 2).name(), QStringLiteral("#fff6e0"));

  document.bleedPt = 2;  // grows the page, too short for marks
  // Bleed above zero still asks the generator for marks, so it is the generator that leaves them
  // out here. The page measures 477 + 2 * 2 = 481 by 738 + 2 * 2 = 742.
  const QImage small = ComicPdfFile(document).firstPage();
  ASSERT_EQ(small.size(), QSize(481, 742));
  // A mark on the upper trim line, now at y = 2, would run through this spot.
  EXPECT_GT(test::darkestAround(small, 1, 2, 1), 230);
}


TEST(ComicBookValidatorsTest, AClippedPanelCutsWhatSticksOutAndAnUnclippedOneLetsItShow) {
  QV_REQUIRE_INSTALLED(toolsPresent(), "qpdf and poppler-utils");
  QV_REQUIRE_INSTALLED(test::comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  for (const bool clip : {true, false}) {
    ComicBookExportDocument document = test::emptyComic();
    document.bleedPt = 0;
    document.safeMarginPt = 0;
    // On the page of 477 x 738 the panel spans 47.7 to 238.5 across and 73.8 to 369 down. Half its
    // shorter side is 95.4, the radius that is drawn.
    ComicBookExportPanel panel = test::exportPanel(QStringLiteral("p"), 0, 0.1, 0.1, 0.4, 0.4);
    panel.clipContent = clip;
    panel.cornerRadius = 500;  // drawn as half the shorter side
    // The position is in fractions of the panel, so the caption runs from 0.3 to 0.7 of the page's
    // width and from 0.42 to 0.58 of its height, past the panel's right and bottom edges. It has
    // no text that could cover the sampled pixels.
    ComicBookExportElement red = test::lettering(QStringLiteral("r"), ComicBookExportElementType::caption, 0,
                                                 QString(), 0.5, 0.8, 1, 0.4, panel.id);
    red.fill = QStringLiteral("#FF0000");
    red.outlineWidth = 0;
    document.pages.front().panels = {panel};
    document.pages.front().elements = {red};
    const QImage page = ComicPdfFile(document).firstPage();
    ASSERT_FALSE(page.isNull());
    // Beyond the panel's right edge (x 0.5 of the page) on the caption's band.
    const QPoint outside(int(0.6 * 477), int((0.1 + 0.9 * 0.4) * 738));
    // The point is (286, 339), inside the caption but 47 points beyond the panel.
    EXPECT_EQ(page.pixelColor(outside).name(), clip ? QStringLiteral("#fff6e0") : QStringLiteral("#ff0000")) << clip;
    // Inside the panel's box but outside its round outline (the bottom right corner) when clipped.
    const QPoint corner(int((0.1 + 0.4) * 477 - 3), int((0.1 + 0.4) * 738 - 3));
    // The point is (235, 366), about 130 points from the centre of the corner's arc at (143.1,
    // 273.6), and so beyond the radius of 95.4.
    EXPECT_EQ(page.pixelColor(corner).name(), clip ? QStringLiteral("#fff6e0") : QStringLiteral("#ff0000")) << clip;
  }
}

}  // namespace
}  // namespace qv
