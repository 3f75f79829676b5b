// The drawing canvas under the PDF writers, read back by qpdf and poppler: exact fractional page
// sizes, the document information, and fills, clips, rotation, translucent groups and pictures where
// they were put.

#include "export/pdf/pdf_canvas.h"

#include "platform/core/errors.h"
#include "shared_library_names.h"
#include "tests/export/pdf/pdf_test_support.h"
#include "tests/support/error_message.h"
#include "tests/support/missing_library.h"
#include "tests/support/required_asset.h"

#include <QPainterPath>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(PdfCanvasTest, PagesKeepTheirExactSizeAndTheDocumentItsInformation) {
  QV_REQUIRE_INSTALLED(havePdfTools(), "qpdf and poppler-utils");
  PdfCanvas canvas(PdfDocumentInfo{QStringLiteral("Tide Tables"), QString()});
  canvas.beginPage(QSizeF(914.4288, 666));  // a cover wrap
  canvas.beginPage(QSizeF(300.5, 200.25));
  canvas.beginPage(QSizeF(595.28, 841.89));
  EXPECT_EQ(canvas.pageCount(), 3);
  const PdfFile file(canvas.finish());
  EXPECT_EQ(file.run("qpdf", {"--check", file.path()}).exitCode, 0);
  const std::vector<QRectF> boxes = mediaBoxes(file);
  const QSizeF expected[] = {{914.4288, 666}, {300.5, 200.25}, {595.28, 841.89}};
  ASSERT_EQ(boxes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(boxes[i].width(), expected[i].width(), 1e-4) << i;
    EXPECT_NEAR(boxes[i].height(), expected[i].height(), 1e-4) << i;
  }
  const QString info = file.run("pdfinfo", {file.path()}).output;
  EXPECT_TRUE(info.contains(QStringLiteral("Title:           Tide Tables\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Pages:           3\n")));
}

TEST(PdfCanvasTest, FillsClipsRotationGroupsAndPicturesLandWhereTheyWereDrawn) {
  QV_REQUIRE_INSTALLED(havePdfTools(), "qpdf and poppler-utils");
  PdfCanvas canvas(PdfDocumentInfo{});
  canvas.beginPage(QSizeF(300, 200));
  canvas.fillRect(QRectF(10, 10, 50, 50), Qt::red);

  canvas.save();
  canvas.clipRect(QRectF(100, 10, 20, 20));
  canvas.fillRect(QRectF(90, 0, 60, 60), Qt::blue);
  canvas.restore();

  canvas.beginGroup();
  canvas.fillRect(QRectF(10, 100, 40, 40), Qt::black);
  canvas.fillRect(QRectF(30, 120, 40, 40), Qt::black);  // overlapping: one even grey, not darker
  canvas.endGroup(0.5);

  canvas.save();
  canvas.translate(QPointF(200, 100));
  canvas.rotate(90);
  canvas.fillRect(QRectF(0, 0, 40, 10), Qt::darkGreen);  // turned to run downwards, left of x = 200
  canvas.restore();

  QImage picture(2, 2, QImage::Format_RGB32);
  picture.fill(QColor(0, 0, 255));
  canvas.drawImage(picture, QRectF(240, 140, 40, 40));
  QPainterPath triangle;
  triangle.moveTo(240, 10);
  triangle.lineTo(290, 10);
  triangle.lineTo(240, 60);
  triangle.closeSubpath();
  canvas.fillPath(triangle, Qt::magenta);
  canvas.strokeLine(QPointF(100, 80), QPointF(180, 80), 4, Qt::black);

  const PdfFile file(canvas.finish());
  const QImage page = renderedPage(file, 1, 72);
  ASSERT_EQ(page.size(), QSize(300, 200));
  const auto at = [&page](int x, int y) { return page.pixelColor(x, y); };
  EXPECT_EQ(at(35, 35), QColor(Qt::red));
  EXPECT_EQ(at(5, 5), QColor(Qt::white));
  EXPECT_EQ(at(110, 20), QColor(Qt::blue));
  EXPECT_EQ(at(95, 5), QColor(Qt::white));   // cut off by the clip
  EXPECT_EQ(at(135, 20), QColor(Qt::white));
  EXPECT_NEAR(at(20, 110).red(), 128, 3);      // half-covered black
  EXPECT_EQ(at(40, 130), at(20, 110));         // the overlap is no darker
  EXPECT_EQ(at(195, 120), QColor(Qt::darkGreen));
  EXPECT_EQ(at(220, 105), QColor(Qt::white));  // where it would be unturned
  EXPECT_EQ(at(260, 160), QColor(0, 0, 255));
  EXPECT_EQ(at(250, 20), QColor(Qt::magenta));
  EXPECT_EQ(at(285, 55), QColor(Qt::white));
  EXPECT_EQ(at(140, 80), QColor(Qt::black));
}

// cairo is opened when the first PDF is drawn, not with the program. Where it cannot be opened, the
// export fails with words saying what is missing, instead of the program failing to start or crashing.
TEST(PdfCanvasTest, ACairoThatCannotBeOpenedFailsTheExportInWords) {
  if (!qvtest::inCopyWithoutLibrary(QV_CAIRO_SONAME)) return;
  for (int attempt = 0; attempt < 2; ++attempt) {  // a failed open is tried again, and fails the same way
    const QString message = qvtest::messageOf<Error>([] { PdfCanvas canvas(PdfDocumentInfo{QStringLiteral("Salt Roads"), {}}); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("A library the studio needs is missing from this computer")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral(QV_CAIRO_SONAME))) << message.toStdString();
  }
}

}  // namespace
}  // namespace qv::test
