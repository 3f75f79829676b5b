#pragma once

// A cover surface's one-page PDF turned into the PNG the book stores as its front or back cover: the
// first page at 300 dots per inch (a 432 x 648 pt page becomes 1800 x 2700 pixels). The rendering and
// encoding run on a worker thread; calls share nothing and may run side by side.

#include <QByteArray>

namespace QCoro {
template <class T>
class Task;
}

namespace qv {

class CoverSurfaceRasterizer {
 public:
  static constexpr double kDotsPerInch = 300;

  // The PNG of the PDF's first page. Throws Error "Expected one cover surface page." when the file has
  // no page, Error "The cover surface could not be read as a PDF." when it does not open, and the
  // PDF reader's Error, in words, when that part of the studio is missing (platform/pdf/pdf_module.h).
  QCoro::Task<QByteArray> rasterize(QByteArray pdf) const;
};

}  // namespace qv
