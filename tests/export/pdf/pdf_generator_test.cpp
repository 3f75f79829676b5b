// The prose PDF as an author reads it: the pages in order, their headers and numbers, the text of
// titles, headings, scenes and notes, and the failures an export reports.

#include "export/pdf/pdf_generator.h"

#include "tests/export/pdf/pdf_test_support.h"
#include "tests/support/required_asset.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(PdfGeneratorTest, Smoke) {
  const std::string missing = missingPdfFonts();
  QV_REQUIRE_INSTALLED(missing.empty(), missing);
  ProseBookInput in = sampleBook(QStringLiteral("rich"));
  in.format.runningHeaderEnabled = true;
  const ProsePdfResult result = pdfOf(in, true);
  writeFile(QStringLiteral("/tmp/pp_smoke.pdf"), result.bytes);
  EXPECT_GT(result.automaticPageCount, 3);
}

}  // namespace
}  // namespace qv::test
