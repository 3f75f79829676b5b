// Written prose PDFs read by independent tools: qpdf finds no fault and the exact page size, pdfinfo
// the title, author and page count, pdffonts only embedded subsets, pdftotext the words (ligatures
// included) in reading order, and pages rendered by pdftoppm have ink only where the layout puts it.

#include "export/pdf/pdf_generator.h"

#include "tests/export/pdf/pdf_test_support.h"
#include "tests/support/required_asset.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(PdfValidatorsTest, QpdfPdfinfoAndPdffontsAcceptTheFile) {
  QV_REQUIRE_PDF_TOOLS();
  struct Case {
    const char* variant;
    TrimSize size;
    std::optional<QString> author;
    bool cover;
    QSizeF page;
  };
  const Case cases[] = {
      {"rich", TrimSize::s6x9, QStringLiteral("Mara Vell"), true, {432, 648}},
      {"plain", TrimSize::a4, std::nullopt, false, {595.28, 841.89}},
      {"long", TrimSize::s55x85, QStringLiteral("Mara Vell"), true, {396, 612}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    ProseBookInput in = sampleBook(QString::fromUtf8(c.variant));
    in.format.trimSize = c.size;
    in.format.runningHeaderEnabled = true;
    in.author = c.author;
    const ProsePdfResult result = pdfOf(in, c.cover);
    const PdfFile file(result.bytes);

    const ProcessResult check = file.run("qpdf", {"--check", file.path()});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(check.output.contains("No syntax or stream encoding errors found")) << check.output.toStdString();

    const std::vector<QRectF> boxes = mediaBoxes(file);
    ASSERT_EQ(int(boxes.size()), result.automaticPageCount);
    for (const QRectF& box : boxes) {
      EXPECT_NEAR(box.width(), c.page.width(), 1e-4);
      EXPECT_NEAR(box.height(), c.page.height(), 1e-4);
    }

    const QStringList info = file.run("pdfinfo", {file.path()}).output.split(u'\n');
    EXPECT_TRUE(info.contains("Title:           The Lantern Orchard")) << info.join('\n').toStdString();
    EXPECT_TRUE(info.contains(c.author ? "Author:          Mara Vell" : "Author:          ")
                || (!c.author && !info.join('\n').contains("Author:          M")));
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           %1").arg(result.automaticPageCount)));

    const QStringList fonts = file.run("pdffonts", {file.path()}).output.split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_GE(fonts.size(), 3);
    for (const QString& row : fonts) {
      const QStringList fields = row.split(u' ', Qt::SkipEmptyParts);
      ASSERT_GE(fields.size(), 6) << row.toStdString();
      EXPECT_EQ(fields.at(fields.size() - 5), "yes") << "embedded: " << row.toStdString();
      EXPECT_EQ(fields.at(fields.size() - 4), "yes") << "subset: " << row.toStdString();
      EXPECT_EQ(fields.at(0).indexOf(u'+'), 6) << "subset tag: " << row.toStdString();
    }
  }
}

TEST(PdfValidatorsTest, PdftotextReadsTheBookInOrderWithLigaturesIntact) {
  QV_REQUIRE_PDF_TOOLS();
  QV_REQUIRE_INSTALLED(QFile::exists(pdfFontsFolder() + "/EBGaramond-Regular.ttf"), "assets/fonts/EBGaramond-*.ttf");
  ProseBookInput in;
  // A family Debian also installs system-wide (with other glyph ids): the book's own files must win.
  in.format.bodyFont = FontLibrary::byKey(QStringLiteral("ebGaramond"));
  in.format.headingFont = in.format.bodyFont;
  in.format.trimSize = TrimSize::s6x9;
  in.book.subtitle = QStringLiteral("Office Affairs");
  in.addChapter("The First Ferry", {delta({{"Fifty flowers floated off the cliff, "},
                                          {"baffled", R"({"italic":true})"},
                                          {" and affluent, in the fjord's final efflux.\n"},
                                          {"Field Notes\n", R"({"header":1})"},
                                          {"The raffle's fluffy waffles.\n"}})});
  in.addChapter("Afterglow", {sampleParagraphs(2, "Wren")});
  const PdfFile file(pdfOf(in).bytes);
  const QString text = file.text().simplified();
  const QStringList inOrder = {"The Lantern Orchard", "Office Affairs", "by Mara Vell", "The First Ferry",
                               "Fifty flowers floated off the cliff, baffled and affluent, in the fjord's final efflux.",
                               "Field Notes", "The raffle's fluffy waffles.", "Afterglow", "Wren walked the harbour road"};
  qsizetype at = 0;
  for (const QString& expected : inOrder) {
    const qsizetype found = text.indexOf(expected, at);
    EXPECT_GE(found, at) << "missing or out of order: " << expected.toStdString() << "\nin: " << text.toStdString();
    if (found >= 0) at = found + expected.size();
  }
  const QString fonts = file.run("pdffonts", {file.path()}).output;
  EXPECT_TRUE(fonts.contains("EBGaramond")) << fonts.toStdString();
  EXPECT_FALSE(fonts.contains("EBGaramond12")) << fonts.toStdString();
}


// Where a rendered page has ink, in points.
struct Ink {
  QImage page;
  double pointsPerPixel;

  bool inked(int x, int y) const { return qGray(page.pixel(x, y)) < 200; }
  // The box around the ink inside `area` (points), empty when there is none.
  QRectF box(const QRectF& area = QRectF(0, 0, 1e9, 1e9)) const {
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
      for (int x = 0; x < page.width(); ++x) {
        const QPointF at((x + 0.5) * pointsPerPixel, (y + 0.5) * pointsPerPixel);
        if (!area.contains(at) || !inked(x, y)) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    if (right < 0) return {};
    return QRectF(QPointF(left * pointsPerPixel, top * pointsPerPixel),
                  QPointF((right + 1) * pointsPerPixel, (bottom + 1) * pointsPerPixel));
  }
  // The longest unbroken vertical run of ink inside `area`, in points.
  double tallestStroke(const QRectF& area) const {
    int best = 0;
    for (int x = int(area.left() / pointsPerPixel); x < int(area.right() / pointsPerPixel); ++x) {
      int run = 0;
      for (int y = int(area.top() / pointsPerPixel); y < int(area.bottom() / pointsPerPixel); ++y) {
        run = inked(x, y) ? run + 1 : 0;
        best = std::max(best, run);
      }
    }
    return best * pointsPerPixel;
  }
};

TEST(PdfValidatorsTest, InkStaysInsideMirroredMarginsHeadersAndOuterNumbers) {
  QV_REQUIRE_PDF_TOOLS();
  ProseBookInput in;
  in.format = FormatSpec{.dropCapEnabled = true, .trimSize = TrimSize::s6x9, .marginTopPt = 60,
                         .marginBottomPt = 70, .marginInsidePt = 90, .marginOutsidePt = 54, .mirrorMargins = true,
                         .runningHeaderEnabled = true, .pageNumberPosition = PageNumberPosition::footerOuter};
  // The first paragraph, beside and below the drop capital, runs over more than a page.
  QString opening;
  for (int i = 0; i < 60; ++i) opening += QStringLiteral("Wide water under the wharf lamps, quiet and grey. ");
  in.addChapter("Harbour", {delta({{opening + "\n"}}) , sampleParagraphs(30, "Ilse")});
  const ProsePdfResult result = pdfOf(in);
  ASSERT_GE(result.automaticPageCount, 5);
  const PdfFile file(result.bytes);
  const double top = 60;
  const double bottom = 648 - 70;
  // The chapter opens on a right-hand page: the left-hand page behind the title page stays empty.
  EXPECT_TRUE((Ink{renderedPage(file, 2, 36), 2}.box().isEmpty()));
  for (int page = 3; page < result.automaticPageCount; ++page) {
    SCOPED_TRACE(page);
    const Ink ink{renderedPage(file, page, 36), 2};
    ASSERT_EQ(ink.page.size(), QSize(216, 324));
    // Verso (even) pages have the wide inside margin on the right, recto pages on the left.
    const bool verso = page % 2 == 0;
    const double left = verso ? 54 : 90;
    const double right = 432 - (verso ? 90 : 54);
    const QRectF all = ink.box();
    EXPECT_GE(all.left(), left - 2.5);
    EXPECT_LE(all.right(), right + 2.5);
    EXPECT_GE(all.top(), top - 2.5);
    EXPECT_LE(all.bottom(), bottom + 2.5);
    // Full justified lines reach both edges of the column (the opening's lines end in letters; the
    // short paragraphs after it may end a page's every full line at a comma, whose ink stops early).
    EXPECT_NEAR(all.left(), left, 2.5);
    if (file.pageText(page).contains(QStringLiteral("Wide water"))) {
      EXPECT_NEAR(all.right(), right, 2.5);
    }
    // The number at the outer foot: left on verso, right on recto pages.
    const QRectF number = ink.box(QRectF(0, bottom - 10, 432, 12));
    ASSERT_FALSE(number.isEmpty());
    EXPECT_LT(number.width(), 14);
    if (verso) {
      EXPECT_NEAR(number.left(), left, 2.5);
    } else {
      EXPECT_NEAR(number.right(), right, 2.5);
    }
    if (page == 3) {
      // The capital in the corner below the chapter title: one stroke taller than two lines of text.
      EXPECT_GE(ink.tallestStroke(QRectF(left, top + 45, 60, 60)), 30);
      // Lines below the capital run at full width again.
      EXPECT_NEAR(ink.box(QRectF(0, top + 170, 432, 30)).left(), left, 2.5);
      continue;
    }
    // The running header: a short grey line centred at the top of the column.
    const QRectF header = ink.box(QRectF(0, top - 2, 432, 11));
    ASSERT_FALSE(header.isEmpty());
    EXPECT_NEAR(header.center().x(), (left + right) / 2, 3);
    EXPECT_LT(header.width(), right - left - 60);
  }
}

TEST(PdfValidatorsTest, TheFormatsMarginsApplyOnlyToThePrintLayout) {
  QV_REQUIRE_PDF_TOOLS();
  ProseBookInput in;
  in.format = FormatSpec{.trimSize = TrimSize::s6x9, .marginTopPt = 54, .marginBottomPt = 54, .marginInsidePt = 54,
                         .marginOutsidePt = 54};
  in.addChapter("Harbour", {sampleParagraphs(40, "Ilse")});
  const PdfFile file(pdfOf(in).bytes);
  for (const int page : {2, 3}) {
    SCOPED_TRACE(page);
    const QRectF all = Ink{renderedPage(file, page, 36), 2}.box();
    EXPECT_NEAR(all.left(), 72, 2.5);
    // Short paragraphs may stop a little before the edge, never beyond it (54 points of margin would
    // let them run to 378).
    EXPECT_LE(all.right(), 432 - 72 + 2.5);
    EXPECT_GE(all.right(), 432 - 72 - 10);
    EXPECT_GE(all.top(), 72 - 2.5);
    EXPECT_LE(all.bottom(), 648 - 72 + 2.5);
  }
}

}  // namespace
}  // namespace qv::test
