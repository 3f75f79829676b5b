#include "export/cover/cover_surface_rasterizer.h"

#include "platform/core/errors.h"
#include "platform/pdf/pdf_module.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <exception>
#include <memory>
#include <variant>
#include <vector>

namespace qv {

namespace cover_surface_rasterizer {
namespace {

// A stored cover picture is opaque: whatever the page leaves uncovered is paper white. Covers paint
// nearly every pixel, so only the few that are not fully opaque are blended.
void flattenOnWhite(QImage& image) {
  image.convertTo(QImage::Format_ARGB32);  // what the renderer hands out: nothing to convert
  const int width = image.width();
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = row[x];
      const int alpha = qAlpha(pixel);
      if (alpha == 255) continue;
      const auto over = [alpha](int channel) { return (channel * alpha + 255 * (255 - alpha) + 127) / 255; };
      row[x] = qRgb(over(qRed(pixel)), over(qGreen(pixel)), over(qBlue(pixel)));
    }
  }
}

void appendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void flushNothing(png_structp) {}

// The opaque picture as an 8-bit RGB PNG with the picture's pixels per metre. PNG is lossless with any
// filter and level: every row is written with the one filter that predicts each pixel from its left,
// upper and upper-left neighbours (on flat covers and on artwork the files come out as small as when
// libpng tries all five filters on every row, at half the time), at the fastest deflate.
// False when libpng fails.
bool encodeOpaquePng(const QImage& image, QByteArray* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // libpng reports a failure by jumping back here; only its own structures are released.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, appendPng, flushNothing);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0) {
    png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()), png_uint_32(image.dotsPerMeterY()),
                 PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  // A pixel is one 32-bit word, 0xAARRGGBB: in memory B, G, R, A on a little-endian machine.
  if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
  }
  for (int y = 0; y < image.height(); ++y) png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The PNGs of the asked pages, in order.
std::vector<QByteArray> renderPages(const QByteArray& pdf, const std::vector<int>& pages, double dpi) {
  // A file without pages reads with no error: it simply gives no page.
  const std::unique_ptr<PdfPageDocument> document = pdfModule().read(pdf);
  if (!document) throw Error(QStringLiteral("The cover surface could not be read as a PDF."));
  std::vector<QByteArray> out;
  for (const int page : pages) {
    if (page < 0 || page >= document->pageCount()) continue;
    const QSizeF points = document->pagePointSize(page);
    const QSize pixels(int(std::lround(points.width() * dpi / 72)), int(std::lround(points.height() * dpi / 72)));
    QImage image = document->render(page, pixels);
    if (image.isNull()) throw Error(QStringLiteral("The cover surface could not be drawn."));
    flattenOnWhite(image);
    // The file says the resolution it was drawn at, so a printer places it at the cover's size.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QByteArray png;
    if (!encodeOpaquePng(image, &png)) throw Error(QStringLiteral("The cover surface could not be saved as PNG."));
    out.push_back(std::move(png));
  }
  return out;
}

}  // namespace
}  // namespace cover_surface_rasterizer

QCoro::Task<QByteArray> CoverSurfaceRasterizer::rasterize(QByteArray pdf) const {
  using Outcome = std::variant<std::vector<QByteArray>, std::exception_ptr>;
  QFuture<Outcome> running = QtConcurrent::run([pdf]() -> Outcome {
    try {
      return cover_surface_rasterizer::renderPages(pdf, {0}, kDotsPerInch);
    } catch (...) {
      return std::current_exception();
    }
  });
  Outcome outcome = co_await running;
  if (auto* error = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*error);
  std::vector<QByteArray> pngs = std::get<std::vector<QByteArray>>(std::move(outcome));
  if (pngs.size() != 1) throw Error(QStringLiteral("Expected one cover surface page."));
  co_return std::move(pngs.front());
}

}  // namespace qv
