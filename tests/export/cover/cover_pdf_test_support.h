#pragma once

// Cover PDFs for the tests: a 6 x 9 inch book of 200 white pages with coloured surfaces, pictures made
// on the spot, the writer awaited with the book's fonts, and pages rendered back by pdftoppm.

#include "export/cover/cover_composition_pdf_generator.h"
#include "export/cover/cover_render_document.h"
#include "tests/export/cover/cover_composition_support.h"
#include "tests/export/pdf/pdf_test_support.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

namespace qv::test {

inline const QString kBackRed = QStringLiteral("#CC0000");
inline const QString kSpineGreen = QStringLiteral("#00AA00");
inline const QString kFrontBlue = QStringLiteral("#0000CC");

inline QByteArray encoded(const QImage& image, const char* format = "PNG") {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// A picture of `size` whose quarters are red, green (top right), blue and yellow (bottom right).
inline QImage quarteredPicture(QSize size = {40, 40}) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  const int w = size.width() / 2;
  const int h = size.height() / 2;
  painter.fillRect(0, 0, w, h, Qt::red);
  painter.fillRect(w, 0, size.width() - w, h, Qt::green);
  painter.fillRect(0, h, w, size.height() - h, Qt::blue);
  painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
  return image;
}

inline QImage filledPicture(QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// "Moonfall" by Ilsa Marrow: 432 x 648 pt, 200 pages of white paper (a spine of 32.4288 pt), a bleed
// of 9 pt, red back, green spine, blue front, no elements.
inline CoverRenderDocument moonfallDocument() {
  CoverRenderDocument d;
  d.id = QStringLiteral("b7e1c0de-0000-4000-8000-000000000001");
  d.title = QStringLiteral("Moonfall");
  d.creator = QStringLiteral("Ilsa Marrow");
  d.trimWidthPt = 432;
  d.trimHeightPt = 648;
  d.pageCount = 200;
  d.composition.bleedPt = 9;
  d.composition.back.background = kBackRed;
  d.composition.spine.background = kSpineGreen;
  d.composition.front.background = kFrontBlue;
  d.composition.showBarcodeGuide = false;
  return d;
}

inline QString elementId(int n) { return QStringLiteral("e1e2e3e4-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

inline std::shared_ptr<FontBytesLoader> bookFonts() { return std::make_shared<FolderFontLoader>(pdfFontsFolder()); }

inline QByteArray wrapPdf(const CoverRenderDocument& document) {
  return qvtest::await(CoverCompositionPdfGenerator::generateWrap(document, bookFonts()), std::chrono::seconds(60));
}

inline QByteArray surfacePdf(const CoverRenderDocument& document, CoverSurface surface) {
  return qvtest::await(CoverCompositionPdfGenerator::generateSurface(document, surface, bookFonts()),
                       std::chrono::seconds(60));
}

// The error text a failed call throws, or "" when it succeeds.
template <typename Call>
QString failureOf(Call&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

// Whether `pixel` is within `tolerance` of `color` in each channel.
inline bool near(QRgb pixel, QColor color, int tolerance = 12) {
  return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance &&
         std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

// The smallest rectangle holding every pixel `matches` accepts; empty when none does.
template <typename Match>
QRect inkBounds(const QImage& image, Match&& matches) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (matches(image.pixel(x, y))) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

inline bool isDark(QRgb pixel) { return qRed(pixel) < 80 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }

}  // namespace qv::test
