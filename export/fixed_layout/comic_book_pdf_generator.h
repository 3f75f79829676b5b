#pragma once

// A fixed-layout book as a print-ready PDF: one page per export page at the trim size plus the bleed
// on every side, with the page colour, the panels (fill, clipped contents, border over them), the
// artwork, balloons, captions, sound effects and page text, crop marks in the bleed, and the trim and
// bleed boxes a printer reads. Positive rotations turn clockwise, as on screen and in the EPUB.
// Lettering is set in the four Liberation Sans faces, parsed once per process.

#include "export/fixed_layout/comic_book_export_document.h"
#include "export/fixed_layout/comic_book_preflight.h"

#include <QByteArray>
#include <QColor>

#include <memory>

namespace QCoro {
template <class T>
class Task;
}

namespace qv {

class FontBytesLoader;

class ComicBookPdfGenerator {
 public:
  ComicBookPdfGenerator() = delete;

  // The PDF's bytes, drawn off the calling thread once the fonts are loaded. Throws Error "Comic export
  // has blocking preflight issues." when the preflight finds an error (nothing is drawn), and the
  // loader's error for a font it cannot give. `decoded` may carry the pictures a preflight run of the
  // same document decoded, so they are not decoded twice.
  static QCoro::Task<QByteArray> generate(ComicBookExportDocument document, std::shared_ptr<FontBytesLoader> fonts,
                                          bool includeBleed, ComicBookDecodedImages decoded = {});

  // "#RRGGBB" as an opaque colour from the low 24 bits of the hexadecimal number after the first "#";
  // white when it does not read.
  static QColor _color(const QString& text);
};

}  // namespace qv
