// Surface PDFs rendered to the PNGs a book stores: the first page at 300 dpi, one picture per call,
// two calls side by side, and files without a page or that are no PDF refused, as is every file where
// the studio's PDF reader is missing.

#include "export/cover/cover_surface_rasterizer.h"

#include "export/pdf/pdf_canvas.h"
#include "platform/pdf/pdf_module.h"
#include "tests/export/cover/cover_pdf_test_support.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

QImage pngImage(const QByteArray& png) { return QImage::fromData(png, "PNG"); }

QByteArray rasterized(const QByteArray& pdf) {
  return qvtest::await(CoverSurfaceRasterizer().rasterize(pdf), std::chrono::seconds(60));
}

TEST(CoverSurfaceRasterizerTest, SurfacesBecomePngsAt300Dpi) {
  QV_REQUIRE_PDF_TOOLS();
  CoverRenderDocument d = moonfallDocument();
  struct Case {
    CoverSurface surface;
    QSize pixels;
    QColor colour;
  };
  const Case cases[] = {
      {CoverSurface::front, {1800, 2700}, QColor(kFrontBlue)},
      {CoverSurface::back, {1800, 2700}, QColor(kBackRed)},
      {CoverSurface::spine, {135, 2700}, QColor(kSpineGreen)},  // 32.4288 pt
  };
  // Front and back at the same time, as a cover is applied.
  auto front = CoverSurfaceRasterizer().rasterize(surfacePdf(d, CoverSurface::front));
  auto back = CoverSurfaceRasterizer().rasterize(surfacePdf(d, CoverSurface::back));
  const QByteArray pngs[] = {qvtest::await(std::move(front), std::chrono::seconds(60)),
                             qvtest::await(std::move(back), std::chrono::seconds(60)),
                             rasterized(surfacePdf(d, CoverSurface::spine))};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(int(i));
    EXPECT_TRUE(pngs[i].startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image = pngImage(pngs[i]);
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_FALSE(isDark(image.pixel(image.width() - 1, image.height() / 2))) << "what the page leaves bare is white";
    EXPECT_EQ(image.size(), cases[i].pixels);
    EXPECT_EQ(image.dotsPerMeterX(), 11811) << "the file says it is 300 dpi";
    EXPECT_EQ(image.dotsPerMeterY(), 11811);
    // The PDF canvas clips a page to its whole points, so the spine's last 0.43 pt (two pixel
    // columns) are paper: sample inside that.
    for (const QPoint at : {QPoint(0, 0), QPoint(image.width() / 2, image.height() / 2),
                            QPoint(image.width() - 3, image.height() - 1)}) {
      EXPECT_TRUE(near(image.pixel(at), cases[i].colour, 2)) << QColor(image.pixel(at)).name().toStdString();
    }
  }
}

TEST(CoverSurfaceRasterizerTest, OnlyTheFirstPageIsRendered) {
  PdfCanvas canvas({QStringLiteral("Two pages"), {}});
  canvas.beginPage({72, 144});
  canvas.fillRect({0, 0, 72, 144}, Qt::red);
  canvas.beginPage({144, 72});
  canvas.fillRect({0, 0, 144, 72}, Qt::blue);
  const QImage image = pngImage(rasterized(canvas.finish()));
  EXPECT_EQ(image.size(), QSize(300, 600));
  EXPECT_TRUE(near(image.pixel(150, 300), Qt::red, 2));
}

// Paint that lets the page show through is laid on paper white, and the stored picture keeps every
// pixel of a busy page: stripes of every shade across rows and columns.
TEST(CoverSurfaceRasterizerTest, TranslucentPaintIsLaidOnWhiteAndEveryPixelIsKept) {
  PdfCanvas canvas({QStringLiteral("Veil"), {}});
  canvas.beginPage({72, 72});
  canvas.fillRect({0, 0, 36, 72}, QColor(200, 0, 0, 128));
  for (int i = 0; i < 36; ++i) canvas.fillRect({36.0 + i, 0, 1, 72 - i * 2.0}, QColor::fromHsv(i * 10, 255, 40 + i * 6));
  const QImage image = pngImage(rasterized(canvas.finish()));
  ASSERT_EQ(image.size(), QSize(300, 300));
  EXPECT_FALSE(image.hasAlphaChannel());
  EXPECT_TRUE(near(image.pixel(75, 150), QColor(228, 127, 127), 3)) << QColor(image.pixel(75, 150)).name().toStdString();
  int shades = 0;
  QRgb last = 0;
  for (int x = 150; x < 300; ++x) {
    const QRgb pixel = image.pixel(x, 10);
    shades += pixel != last;
    last = pixel;
  }
  EXPECT_GT(shades, 30) << "each stripe keeps its own colour";
  EXPECT_EQ(image.pixel(299, 299), qRgb(255, 255, 255)) << "the bare corner is white";
}

TEST(CoverSurfaceRasterizerTest, FilesWithoutAPageOrNoPdfAreRefused) {
  QV_REQUIRE_INSTALLED(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(), "qpdf");
  QTemporaryDir dir;
  const QString empty = dir.filePath(QStringLiteral("empty.pdf"));
  ASSERT_EQ(runProcess(QStandardPaths::findExecutable(QStringLiteral("qpdf")), {"--empty", empty}).exitCode, 0);
  QFile file(empty);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::pair<QByteArray, QString> cases[] = {
      {file.readAll(), QStringLiteral("Expected one cover surface page.")},
      {QByteArray("%PDF-1.7 and then nothing"), QStringLiteral("The cover surface could not be read as a PDF.")},
      {QByteArray(), QStringLiteral("The cover surface could not be read as a PDF.")},
  };
  for (const auto& [bytes, message] : cases) {
    EXPECT_EQ(failureOf([&] { rasterized(bytes); }), message);
  }
}

// Without its PDF reader the studio says so in words, for a surface it could otherwise draw, and draws
// again once the reader is back.
TEST(CoverSurfaceRasterizerTest, WithoutThePdfReaderASurfaceIsRefusedInWords) {
  const QByteArray pdf = surfacePdf(moonfallDocument(), CoverSurface::front);
  {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const PdfModuleFoldersScope folders({empty.path()});
    const QString failure = failureOf([&] { rasterized(pdf); });
    EXPECT_TRUE(failure.startsWith(QStringLiteral("The studio cannot read PDF pages on this computer"))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("Reinstalling the studio"))) << failure.toStdString();
  }
  EXPECT_EQ(pngImage(rasterized(pdf)).size(), QSize(1800, 2700));
}

}  // namespace
}  // namespace qv::test
