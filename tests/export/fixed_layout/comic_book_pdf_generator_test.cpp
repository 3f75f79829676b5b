// The print PDF: refused on blocking findings, drawn on warnings, colours read leniently, the lettering
// faces loaded once per process.

#include "export/fixed_layout/comic_book_pdf_generator.h"

#include "platform/core/errors.h"
#include "tests/export/fixed_layout/comic_export_support.h"
#include "tests/export/pdf/pdf_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/required_asset.h"

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using T = ComicBookExportElementType;


QByteArray pdfOf(const ComicBookExportDocument& document, std::shared_ptr<FontBytesLoader> loader = nullptr) {
  if (!loader) loader = test::comicFontLoader();
  return qvtest::await(ComicBookPdfGenerator::generate(document, loader, document.bleedPt > 0),
                       std::chrono::seconds(60));
}

TEST(ComicBookPdfGeneratorTest, ReadsColoursFromTheirHexadecimalDigits) {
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
    FAIL() << "a PDF was drawn";
  } catch (const Error& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Comic export has blocking preflight issues."));
  }

  QV_REQUIRE_INSTALLED(test::comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  ComicBookExportDocument warned = test::sampleComic();
  warned.pages.front().panels.front().borderWidth = 20;
  ComicBookExportElement overflowing = test::lettering(QStringLiteral("long"), T::caption, 7, QString(90, u'a'), 0.1,
                                                       0.9, 0.2, 0.05);
  overflowing.readingOrder = 4;
  overflowing.fill = QStringLiteral("not a colour");
  warned.pages[1].elements.push_back(overflowing);
  const QByteArray pdf = pdfOf(warned);
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
}

TEST(ComicBookPdfGeneratorTest, ParsesTheLetteringFacesOncePerProcess) {
  QV_REQUIRE_INSTALLED(test::comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  auto loader = std::make_shared<test::CountingFontLoader>();
  pdfOf(test::sampleComic(), loader);
  pdfOf(test::sampleComic(), loader);
  for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
                           "LiberationSans-BoldItalic.ttf"}) {
    EXPECT_LE(loader->count(QString::fromLatin1(file)), 1) << file;
  }
}

}  // namespace
}  // namespace qv
