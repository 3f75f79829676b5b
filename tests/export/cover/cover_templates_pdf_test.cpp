// Each starter design printed: a 477 x 738 pt book of 120 pages turned into its cover wrap, which the
// PDF tools accept, with the template's texts and its Liberation face embedded as a subset.

#include "export/cover/cover_templates.h"
#include "tests/export/cover/cover_pdf_test_support.h"

#include <gtest/gtest.h>

namespace qv::test::cover_templates_pdf_test {
namespace {

const QString kArtworkId = QStringLiteral("fb000000-0000-4000-8000-000000000001");

TEST(CoverTemplatesPdf, EveryTemplatePrintsACheckedWrapWithItsTexts) {
  QV_REQUIRE_PDF_TOOLS();
  int asked = 0;
  for (const CoverTemplate& t : CoverTemplates::all()) {
    SCOPED_TRACE(t.name.toStdString());
    CoverTemplateInput input;
    input.title = QStringLiteral("  ");  // the fallbacks: "BOOK TITLE" by "AUTHOR NAME"
    input.newId = [&asked] { return QStringLiteral("7e000000-0000-4000-8000-%1").arg(++asked, 12, 10, QLatin1Char('0')); };
    if (t.requiresArtwork) input.artworkAssetId = kArtworkId;
    CoverRenderDocument d;
    d.id = QStringLiteral("b7e1c0de-0000-4000-8000-000000000002");
    d.title = QStringLiteral("Harbour Lights");
    d.trimWidthPt = 477;
    d.trimHeightPt = 738;
    d.pageCount = 120;
    d.composition = t.buildComposition(input);
    if (t.requiresArtwork) {
      d.assets = {{kArtworkId, QStringLiteral("A harbour at night"), encoded(filledPicture({400, 620}, Qt::darkBlue))}};
    }
    const PdfFile file(wrapPdf(d));

    const ProcessResult check = file.run("qpdf", {"--check", file.path()});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    const QString text = file.text().simplified();
    const QStringList fonts = file.run("pdffonts", {file.path()}).output.split(u'\n', Qt::SkipEmptyParts).mid(2);
    if (t.isBlank) {
      EXPECT_TRUE(text.isEmpty()) << text.toStdString();
      EXPECT_TRUE(fonts.isEmpty());
      continue;
    }
    for (const char* expected : {"BOOK TITLE", "AUTHOR NAME", "Add your book description"}) {
      EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();
    }
    const QString family = t.key == CoverTemplateKey::classic ? QStringLiteral("LiberationSerif")
                                                              : QStringLiteral("LiberationSans");
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& row : fonts) {
      const QStringList fields = row.split(u' ', Qt::SkipEmptyParts);
      ASSERT_GE(fields.size(), 6) << row.toStdString();
      // A subset's name is six capitals and "+" before the face's own.
      EXPECT_TRUE(fields.front().mid(7).startsWith(family)) << row.toStdString();
      EXPECT_EQ(fields.at(fields.size() - 5), "yes") << "embedded: " << row.toStdString();
      EXPECT_EQ(fields.at(fields.size() - 4), "yes") << "subset: " << row.toStdString();
    }
  }
}

}  // namespace
}  // namespace qv::test::cover_templates_pdf_test
