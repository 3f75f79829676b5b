// The print PDF: refused on blocking findings, drawn on warnings, colours read leniently, the lettering
// faces loaded once per process.

#include "export/fixed_layout/comic_book_pdf_generator.h"

#include "platform/core/errors.h"
#include "tests/export/fixed_layout/comic_export_support.h"
#include "tests/export/pdf/pdf_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/required_asset.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using T = ComicBookExportElementType;


// Waits up to 60 seconds for the generator's task and returns the PDF bytes; an Error thrown
// inside the task comes out here, which the refusal test relies on. The last argument follows the
// document, so one with a bleed of 0 is drawn with that flag false.
QByteArray pdfOf(const ComicBookExportDocument& document, std::shared_ptr<FontBytesLoader> loader = nullptr) {
  if (!loader) loader = test::comicFontLoader();
  return qvtest::await(ComicBookPdfGenerator::generate(document, loader, document.bleedPt > 0),
                       std::chrono::seconds(60));
}

TEST(ComicBookPdfGeneratorTest, ReadsColoursFromTheirHexadecimalDigits) {
  // The digits are read as one number and its low 24 bits are the colour. "#11FF8000" therefore
  // drops its leading pair, and "#FFF" is 0x000FFF, giving red 0, green 15 and blue 255 rather
  // than the white of a CSS shorthand. Text that is no hexadecimal number, the empty string
  // included, falls back to white.
  const std::vector<std::pair<const char*, QColor>> cases{{"#FF8000", QColor(255, 128, 0)},
                                                          {"#ff8000", QColor(255, 128, 0)},
                                                          {"00FF00", QColor(0, 255, 0)},
                                                          {"#11FF8000", QColor(255, 128, 0)},
                                                          {"#FFF", QColor(0, 15, 255)},
                                                          {"red", QColor(255, 255, 255)},
                                                          {"", QColor(255, 255, 255)}};
  for (const auto& [text, color] : cases) {
    EXPECT_EQ(ComicBookPdfGenerator::_color(QString::fromUtf8(text)), color) << text;
  }
}

TEST(ComicBookPdfGeneratorTest, RefusesBlockingFindingsButDrawsOverWarnings) {
  ComicBookExportDocument blocked = test::sampleComic();
  blocked.pages.front().panels.front().x = 0.9;  // outside the page
  try {
    pdfOf(blocked);
    // FAIL returns from the test, so a generator that does not throw is reported instead of
    // passing unnoticed.
    FAIL() << "a PDF was drawn";
  } catch (const Error& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Comic export has blocking preflight issues."));
  }

  // Required after the refusal, so that half of the test has already run when the fonts are asked
  // for.
  QV_REQUIRE_INSTALLED(test::comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  ComicBookExportDocument warned = test::sampleComic();
  // Over the widest border the preflight accepts without remark, 12, so this earns a warning.
  warned.pages.front().panels.front().borderWidth = 20;
  // 90 letters in a frame whose share allows 0.2 x 0.05 x 300 = 3: a second warning, for text that
  // may overflow.
  ComicBookExportElement overflowing = test::lettering(QStringLiteral("long"), T::caption, 7, QString(90, u'a'), 0.1,
                                                       0.9, 0.2, 0.05);
  // Continues the page's order. A gap would be a blocking error, and the PDF would be refused
  // before any warning was put to the test.
  overflowing.readingOrder = 4;
  overflowing.fill = QStringLiteral("not a colour");
  warned.pages[1].elements.push_back(overflowing);
  const QByteArray pdf = pdfOf(warned);
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
}

// A panel laid out with its art still to come: the frame holds a placeholder with no picture.
ComicBookExportDocument pageAwaitingArt() {
  ComicBookExportDocument document = test::emptyComic();
  document.bleedPt = 0;
  ComicBookExportPanel frame = test::exportPanel(QStringLiteral("panel-1"), 0, 0.1, 0.1, 0.8, 0.5);
  frame.borderWidth = 4;
  frame.backgroundColor = QStringLiteral("#DDEEFF");
  // The empty asset id marks the placeholder. Its frame fills the whole panel, so anything painted
  // for it would cover the ground colour sampled later.
  ComicBookExportElement art = test::artworkElement(QStringLiteral("art-1"), 0, QString(), 0, 0, 1, 1, frame.id);
  ComicBookExportElement caption = test::lettering(QStringLiteral("caption-1"), T::caption, 1,
                                                   QStringLiteral("Dawn on the quay."), 0.05, 0.8, 0.9, 0.15, frame.id);
  document.pages.front().panels = {frame};
  document.pages.front().elements = {art, caption};
  return document;
}

TEST(ComicBookPdfGeneratorTest, AnArtPlaceholderPrintsNothingButItsPanelAndLetteringDo) {
  QV_REQUIRE_INSTALLED(test::comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  const bool tools = !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() &&
                     !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
  QV_REQUIRE_INSTALLED(tools, "poppler-utils");
  const QByteArray pdf = pdfOf(pageAwaitingArt());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("page.pdf"));
  ASSERT_TRUE(test::writeFile(file, pdf));
  // The "-" sends the extracted text to standard output, where the caption can be searched for.
  const QString text = test::runProcess(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                                        {file, QStringLiteral("-")})
                           .output;
  EXPECT_TRUE(text.contains(QStringLiteral("Dawn on the quay."))) << text.toStdString();
  // At 72 dpi one pixel is one point, so page fractions turn directly into pixel positions. With
  // -singlefile the output is page.png, without a page number in its name.
  test::runProcess(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
                   {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"), QStringLiteral("-png"),
                    file, dir.filePath(QStringLiteral("page"))});
  const QImage page(dir.filePath(QStringLiteral("page.png")));
  // A page of 6.625 x 10.25 inches at 72 dpi. An image that failed to load has size 0 x 0, so a
  // failed conversion stops here too.
  ASSERT_EQ(page.size(), QSize(477, 738));
  // The panel spans 47.7 to 429.3 across and 73.8 to 442.8 down: its ground shows where the art
  // would go, its border is drawn.
  for (const QPoint at : {QPoint(238, 200), QPoint(100, 120), QPoint(380, 300)})
    EXPECT_EQ(page.pixelColor(at).name(), QStringLiteral("#ddeeff")) << at.x() << "," << at.y();
  // x 48 lies on the panel's left edge at 47.7, and y 250 is well between its top and bottom.
  EXPECT_LT(test::darkestAround(page, 48, 250), 80) << "the panel's border";
}

TEST(ComicBookPdfGeneratorTest, ParsesTheLetteringFacesOncePerProcess) {
  QV_REQUIRE_INSTALLED(test::comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  auto loader = std::make_shared<test::CountingFontLoader>();
  pdfOf(test::sampleComic(), loader);
  pdfOf(test::sampleComic(), loader);
  for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
                           "LiberationSans-BoldItalic.ttf"}) {
    // At most one, not exactly one: an earlier test in the same process may have loaded the faces
    // through another loader, which leaves this count at 0.
    EXPECT_LE(loader->count(QString::fromLatin1(file)), 1) << file;
  }
}

}  // namespace
}  // namespace qv
