// The picture book's print PDF read back by qpdf and poppler: sheet size with the bleed, document
// information, embedded faces and text, and what the sheets show (background over the bleed, an edge
// picture grown into it, a stretched crop, a clockwise turn, text inside its frame, crop marks only
// when asked for and when the bleed leaves room for them); and its refusal.

#include "export/fixed_layout/picture_book_pdf_generator.h"

#include "export/fixed_layout/comic_book_pdf_generator.h"

#include "platform/core/errors.h"
#include "tests/export/fixed_layout/picture_book_export_support.h"
#include "tests/support/await_task.h"
#include "tests/support/required_asset.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace test;

QByteArray halves(QColor left, QColor right) {
  QImage image(40, 20, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, 20, 20, left);
  painter.fillRect(20, 0, 20, 20, right);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// 576 × 720 pt with a 9 pt bleed. Page 1: a red picture at the top-left trim corner, a black bar turned
// 30 degrees, a text block; page 2 (next spread): a crop of the right half of a red/blue picture.
PictureBookOutputSources printBook(double bleed) {
  PictureBookOutputSources sources;
  sources.document = pictureDocument(576, 720, 36);
  sources.document.bleedPt = bleed;
  addAsset(sources, pictureAsset(1, "red.png", 3000, 3000), filledPicture(10, 10, "PNG", QColor(220, 20, 20)));
  addAsset(sources, pictureAsset(2, "bar.png", 3000, 3000), filledPicture(10, 10, "PNG", QColor(0, 0, 0)));
  addAsset(sources, pictureAsset(3, "halves.png", 6000, 3000), halves(QColor(220, 20, 20), QColor(20, 40, 220)));
  sources.spreads = {
      pictureSpread(101, 1,
                    {picturePage(202, 0,
                                 {pictureElement(20, "image", 0, frame(0.25, 0.25, 0.5, 0.25),
                                                 placing(pictureId(3).toString(),
                                                         QStringLiteral(R"({"x":0.5,"y":0,"width":0.5,"height":1})")))},
                                 QStringLiteral("#FFF"))}),
      pictureSpread(100, 0,
                    {picturePage(201, 0,
                                 {pictureElement(10, "image", 0, frame(0, 0, 0.5, 0.5), placing(pictureId(1).toString())),
                                  pictureElement(11, "image", 1, frame(0.55, 0.1, 0.3, 0.05, 30),
                                                 placing(pictureId(2).toString())),
                                  pictureElement(12, "text", 2, frame(0.1, 0.6, 0.8, 0.3),
                                                 textBlock(QStringLiteral(R"([{"insert":"Moonlit puddles shimmer\n"}])"),
                                                           QStringLiteral(R"(,"color":"#102030","style":{"fontSize":24})")))},
                                 QStringLiteral("#DDEEFF"))}),
  };
  return sources;
}

class PrintFile {
 public:
  PrintFile(PictureBookOutputSources sources, bool cropMarks) {
    const QByteArray bytes =
        qvtest::await(PictureBookPdfGenerator::generate(std::move(sources), comicFontLoader(), cropMarks),
                      std::chrono::seconds(60));
    writeFile(path(), bytes);
  }
  QString path() const { return m_dir.filePath(QStringLiteral("book.pdf")); }
  ProcessResult run(const QString& tool, QStringList arguments) const {
    return runProcess(QStandardPaths::findExecutable(tool), arguments);
  }
  QImage page(int n) const {
    const QString prefix = m_dir.filePath(QStringLiteral("page") + QString::number(n));
    const QString number = QString::number(n);
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), number,
                                     QStringLiteral("-l"), number, QStringLiteral("-singlefile"), path(), prefix});
    return QImage(prefix + QStringLiteral(".ppm"));
  }

 private:
  QTemporaryDir m_dir;
};

bool printToolsPresent() {
  for (const char* tool : {"qpdf", "pdfinfo", "pdffonts", "pdftotext", "pdftoppm"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
  }
  return true;
}

QString nameAt(const QImage& image, int x, int y) { return image.pixelColor(x, y).name(); }

TEST(PictureBookPdfGeneratorTest, TheToolsReadTheSheetsInformationFontsAndText) {
  QV_REQUIRE_INSTALLED(printToolsPresent(), "qpdf and poppler-utils");
  QV_REQUIRE_INSTALLED(comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  const PrintFile pdf(printBook(9), true);
  const ProcessResult check = pdf.run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf.path()});
  EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
  const QString info = pdf.run(QStringLiteral("pdfinfo"), {pdf.path()}).output.simplified();
  EXPECT_TRUE(info.contains(QStringLiteral("Title: The Lantern Otter"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Author: Mira Tallowby"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Pages: 2"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Page size: 594 x 738 pts"))) << info.toStdString();
  const QString fonts = pdf.run(QStringLiteral("pdffonts"), {pdf.path()}).output;
  const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
  ASSERT_FALSE(rows.isEmpty()) << fonts.toStdString();
  for (const QString& row : rows) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+LiberationSans")).match(row).hasMatch()) << row.toStdString();
    EXPECT_TRUE(row.contains(QStringLiteral(" yes yes "))) << row.toStdString();
  }
  const QString text = pdf.run(QStringLiteral("pdftotext"), {pdf.path(), QStringLiteral("-")}).output;
  EXPECT_TRUE(text.contains(QStringLiteral("Moonlit puddles shimmer"))) << text.toStdString();
  // The printer finds the trim inside the bleed, with the marks or without them.
  for (const bool marks : {true, false}) {
    const PrintFile sheet(printBook(9), marks);
    const QString boxes = sheet.run(QStringLiteral("pdfinfo"), {QStringLiteral("-box"), sheet.path()}).output.simplified();
    EXPECT_TRUE(boxes.contains(QStringLiteral("BleedBox: 0.00 0.00 594.00 738.00"))) << marks << boxes.toStdString();
    EXPECT_TRUE(boxes.contains(QStringLiteral("TrimBox: 9.00 9.00 585.00 729.00"))) << marks << boxes.toStdString();
  }
}

TEST(PictureBookPdfGeneratorTest, TheSheetsShowTheBleedTheCropTheTurnTheTextAndTheMarks) {
  QV_REQUIRE_INSTALLED(printToolsPresent(), "qpdf and poppler-utils");
  QV_REQUIRE_INSTALLED(comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  const PrintFile pdf(printBook(9), true);
  const QImage first = pdf.page(1);
  ASSERT_EQ(first.size(), QSize(594, 738));
  // The picture touching the top-left trim corner fills the bleed to the sheet's corner; it ends at
  // half the trim box plus the bleed.
  EXPECT_EQ(nameAt(first, 1, 1), QStringLiteral("#dc1414"));
  EXPECT_EQ(nameAt(first, 294, 366), QStringLiteral("#dc1414"));
  EXPECT_EQ(nameAt(first, 300, 372), QStringLiteral("#ddeeff")) << "the background elsewhere, bleed included";
  EXPECT_EQ(nameAt(first, 592, 300), QStringLiteral("#ddeeff"));
  // The bar turned clockwise: its right end lies below its centre on paper.
  EXPECT_LT(darkestAround(first, 481, 139), 60);
  EXPECT_GT(darkestAround(first, 481, 59), 200);
  // The text's ink is inside its frame (from 66.6, 441 to 527.4, 657), starting at its top.
  int inkInFrame = 255, inkAbove = 255;
  for (int x = 68; x < 520; x += 2) {
    for (int y = 442; y < 470; ++y) inkInFrame = std::min(inkInFrame, qGray(first.pixel(x, y)));
    for (int y = 400; y < 439; ++y) inkAbove = std::min(inkAbove, qGray(first.pixel(x, y)));
  }
  EXPECT_LT(inkInFrame, 100);
  EXPECT_GT(inkAbove, 200);
  // Marks of 7 points on the trim lines, in the bleed only.
  EXPECT_LT(darkestAround(first, 590, 729, 1), 200);
  EXPECT_LT(darkestAround(first, 585, 735, 1), 200);
  EXPECT_LT(darkestAround(first, 3, 729, 1), 200);
  EXPECT_GT(darkestAround(first, 3, 700, 1), 200);

  // A three-character colour is white; the crop of the right half fills its box, stretched.
  const QImage second = pdf.page(2);
  EXPECT_EQ(nameAt(second, 4, 4), QStringLiteral("#ffffff"));
  EXPECT_EQ(nameAt(second, 156, 192), QStringLiteral("#1428dc"));
  EXPECT_EQ(nameAt(second, 438, 366), QStringLiteral("#1428dc"));
  EXPECT_EQ(nameAt(second, 297, 279), QStringLiteral("#1428dc"));
  EXPECT_EQ(nameAt(second, 150, 279), QStringLiteral("#ffffff"));
}

TEST(PictureBookPdfGeneratorTest, MarksComeOnlyWhenAskedAndWhenTheBleedLeavesRoom) {
  QV_REQUIRE_INSTALLED(printToolsPresent(), "qpdf and poppler-utils");
  QV_REQUIRE_INSTALLED(comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  struct Case {
    double bleed;
    bool marks;
    QSize sheet;
  };
  for (const Case& c : {Case{9, false, QSize(594, 738)}, Case{2, true, QSize(580, 724)}, Case{0, true, QSize(576, 720)}}) {
    const QImage page = PrintFile(printBook(c.bleed), c.marks).page(1);
    ASSERT_EQ(page.size(), c.sheet) << c.bleed;
    int darkest = 255;
    for (int x = page.width() - 12; x < page.width(); ++x) {
      for (int y = page.height() - 12; y < page.height(); ++y) darkest = std::min(darkest, qGray(page.pixel(x, y)));
    }
    EXPECT_GT(darkest, 220) << "no mark at bleed " << c.bleed;
  }
  // Without a bleed the edge picture stops at the trim, which is the sheet.
  const QImage trimmed = PrintFile(printBook(0), true).page(1);
  EXPECT_EQ(nameAt(trimmed, 1, 1), QStringLiteral("#dc1414"));
  EXPECT_EQ(nameAt(trimmed, 286, 358), QStringLiteral("#dc1414"));
  EXPECT_EQ(nameAt(trimmed, 291, 363), QStringLiteral("#ddeeff"));
}

TEST(PictureBookPdfGeneratorTest, AJpegPlacedTwiceGoesInOnceAsItIs) {
  QV_REQUIRE_INSTALLED(printToolsPresent(), "qpdf and poppler-utils");
  QV_REQUIRE_INSTALLED(comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  PictureBookOutputSources sources = printBook(9);
  addAsset(sources, pictureAsset(4, "dunes.jpg", 3000, 3000, QStringLiteral("Dunes"), "image/jpeg"),
           filledPicture(30, 30, "JPEG", QColor(200, 180, 90)));
  const QString dunes = placing(pictureId(4).toString());
  sources.spreads[0].pages->at(0).elements = std::vector<PictureBookPageElement>{
      pictureElement(30, "image", 0, frame(0, 0, 1, 0.5), dunes)};
  sources.spreads[1].pages->at(0).elements = std::vector<PictureBookPageElement>{
      pictureElement(31, "image", 0, frame(0, 0.5, 1, 0.5), dunes)};
  const PrintFile pdf(sources, false);
  const QStringList images = pdf.run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf.path()})
                                 .output.split(u'\n', Qt::SkipEmptyParts)
                                 .mid(2);
  ASSERT_EQ(images.size(), 2) << images.join(u'\n').toStdString();
  QStringList objects;
  for (const QString& row : images) {
    const QStringList cells = row.simplified().split(u' ');
    EXPECT_TRUE(row.simplified().contains(QStringLiteral(" 30 30 rgb 3 8 jpeg "))) << row.toStdString();
    // The columns end with the object number and generation, then x-ppi, y-ppi, size and ratio.
    ASSERT_GE(cells.size(), 6) << row.toStdString();
    objects << cells[cells.size() - 6] + u' ' + cells[cells.size() - 5];
  }
  EXPECT_EQ(objects[0], objects[1]) << "one image object for both placements: " << images.join(u'\n').toStdString();
}

TEST(PictureBookPdfGeneratorTest, OnlySixHexadecimalDigitsMakeAColour) {
  const std::vector<std::pair<const char*, const char*>> cases{
      {"#102030", "#102030"}, {"a0B1c2", "#a0b1c2"}, {"10#2030", "#102030"}, {"#FFF", "#ffffff"},
      {"", "#ffffff"},        {"red", "#ffffff"},    {"#12345G", "#ffffff"}, {"#1234567", "#ffffff"},
      {"##102030", "#ffffff"}, {"#+10203", "#ffffff"}, {"#\u0661\u0662\u0663\u0664\u0665\u0666", "#ffffff"},
  };
  for (const auto& [text, colour] : cases) {
    EXPECT_EQ(ComicBookPdfGenerator::_strictColor(QString::fromUtf8(text)).name(), QLatin1String(colour)) << text;
  }
}

TEST(PictureBookPdfGeneratorTest, AFrameWaitingForItsArtPrintsNothingAndBlocksNothing) {
  QV_REQUIRE_INSTALLED(printToolsPresent(), "qpdf and poppler-utils");
  QV_REQUIRE_INSTALLED(comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  PictureBookOutputSources sources = printBook(9);
  // On the first sheet, beside the red picture: a frame laid out for art that has not been made.
  PictureBookPage& first = sources.spreads[1].pages->front();
  first.elements->push_back(pictureElement(13, "image", 3, frame(0.6, 0.2, 0.3, 0.2),
                                           QStringLiteral(R"({"assetId":"","crop":{"x":0,"y":0,"width":1,"height":1}})")));
  const std::vector<PictureBookPreflightIssue> issues = PictureBookPdfGenerator::preflight(sources);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues.front().code, QStringLiteral("art_placeholder"));
  EXPECT_FALSE(issues.front().blocking);
  EXPECT_EQ(issues.front().pageIndex, 0);
  const PrintFile pdf(sources, false);
  const QImage sheet = pdf.page(1);
  ASSERT_EQ(sheet.size(), QSize(594, 738));
  // The frame spans 354.6 to 527.4 across and 153 to 297 down: the page's ground shows through.
  for (const QPoint at : {QPoint(440, 225), QPoint(360, 160), QPoint(520, 290)})
    EXPECT_EQ(nameAt(sheet, at.x(), at.y()), QStringLiteral("#ddeeff")) << at.x() << "," << at.y();
  EXPECT_EQ(nameAt(sheet, 1, 1), QStringLiteral("#dc1414")) << "the placed picture still prints";
  // The e-book is drawn from the same pages: the frame is not among them.
  const ComicBookExportDocument ebook =
      PictureBookEpubGenerator::_toExportDocument(sources, sources.document.creator, QStringLiteral("en"));
  ASSERT_FALSE(ebook.pages.empty());
  EXPECT_EQ(ebook.pages.front().elements.size(), 3u);
  for (const ComicBookExportElement& element : ebook.pages.front().elements) EXPECT_NE(element.id, pictureId(13).toString());
}

TEST(PictureBookPdfGeneratorTest, RefusesABookWithAnUnavailableIllustration) {
  PictureBookOutputSources sources = printBook(9);
  sources.assetBytes.remove(pictureId(2).toString());
  try {
    (void)qvtest::await(PictureBookPdfGenerator::generate(sources, comicFontLoader(), true));
    ADD_FAILURE() << "a placed picture without bytes cannot be printed";
  } catch (const Error& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Picture-book export has unavailable illustrations."));
  }
}

}  // namespace
}  // namespace qv
