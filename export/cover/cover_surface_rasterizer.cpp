#include "export/cover/cover_surface_rasterizer.h"

#include "platform/core/errors.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPdfDocument>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <exception>
#include <variant>

namespace qv {

namespace cover_surface_rasterizer {
namespace {

// Qt's PNG writer maps quality to zlib's level as (100 - quality) x 9 / 91: 80 gives level 1.
constexpr int kPngQuality = 80;

// A stored cover picture is opaque: whatever the page leaves uncovered is paper white. Covers paint
// nearly every pixel, so only the few that are not fully opaque are blended.
void flattenOnWhite(QImage& image) {
  image.convertTo(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = row[x];
      const int alpha = qAlpha(pixel);
      if (alpha == 255) continue;
      const auto over = [alpha](int channel) { return (channel * alpha + 255 * (255 - alpha) + 127) / 255; };
      row[x] = qRgb(over(qRed(pixel)), over(qGreen(pixel)), over(qBlue(pixel)));
    }
  }
  image.convertTo(QImage::Format_RGB32);
}

// The PNGs of the asked pages, in order.
std::vector<QByteArray> renderPages(const QByteArray& pdf, const std::vector<int>& pages, double dpi) {
  QBuffer source;
  source.setData(pdf);
  source.open(QIODevice::ReadOnly);
  QPdfDocument document;
  document.load(&source);
  // A file without pages opens with no error but never becomes ready: it simply gives no page.
  if (document.error() != QPdfDocument::Error::None) {
    throw Error(QStringLiteral("The cover surface could not be read as a PDF."));
  }
  std::vector<QByteArray> out;
  for (const int page : pages) {
    if (page < 0 || page >= document.pageCount()) continue;
    const QSizeF points = document.pagePointSize(page);
    const QSize pixels(int(std::lround(points.width() * dpi / 72)), int(std::lround(points.height() * dpi / 72)));
    QImage image = document.render(page, pixels);
    if (image.isNull()) throw Error(QStringLiteral("The cover surface could not be drawn."));
    flattenOnWhite(image);
    QByteArray png;
    QBuffer target(&png);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, "png");
    // PNG is lossless at every level; the fastest deflate keeps a wrap at print resolution quick.
    writer.setQuality(kPngQuality);
    if (!writer.write(image)) throw Error(QStringLiteral("The cover surface could not be saved as PNG."));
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
