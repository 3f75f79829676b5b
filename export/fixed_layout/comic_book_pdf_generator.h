#pragma once

// A fixed-layout book as a print-ready PDF: one page per export page at the trim size plus the bleed
// on every side, with the page colour, the panels (fill, clipped contents, border over them), the
// artwork, balloons, captions, sound effects and page text, crop marks in the bleed when asked, and the trim and
// bleed boxes a printer reads. Positive rotations turn clockwise, as on screen and in the EPUB.
// Lettering is set in the four Liberation Sans faces, parsed once per process.

#include "export/fixed_layout/comic_book_export_document.h"
#include "export/fixed_layout/comic_book_preflight.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace QCoro {
template <class T>
class Task;
}

namespace qv {

class FontBytesLoader;

// Where another book kind's print rules differ from the comic's; the defaults are the comic's.
struct ComicBookPdfProfile {
  // The sheet carries the bleed whether or not crop marks are drawn; else both follow `includeBleed`.
  bool bleedAlways = false;
  // Frames of page elements are clamped (x and y to 0..1, width and height to 0.01..1, then cut at the
  // right and bottom trim edge) before they are drawn.
  bool clampFrames = false;
  // A picture whose frame touches a trim edge reaches over it to the sheet's edge.
  bool picturesIntoBleed = false;
  // Text sizes are clamped to this range.
  std::optional<std::pair<double, double>> fontSizeRange{};
  // Colours read only from exactly six hexadecimal digits after the first "#", else white.
  bool strictColors = false;
  // The alignment of text whose alignment names none of "left", "right", "center" or "justify".
  Qt::Alignment otherAlignment = Qt::AlignHCenter;
  // Crop marks in the bleed where the bleed is included and leaves room for them. Printers turn away
  // interiors that carry marks, so the studios ask for them only when the author does.
  bool cropMarks = true;
};

class ComicBookPdfGenerator {
 public:
  ComicBookPdfGenerator() = delete;

  // The PDF's bytes, drawn off the calling thread once the fonts are loaded. Throws Error "Comic export
  // has blocking preflight issues." when the preflight finds an error (nothing is drawn), and the
  // loader's error for a font it cannot give. `decoded` may carry the pictures a preflight run of the
  // same document decoded, so they are not decoded twice.
  static QCoro::Task<QByteArray> generate(ComicBookExportDocument document, std::shared_ptr<FontBytesLoader> fonts,
                                          bool includeBleed, ComicBookDecodedImages decoded = {},
                                          ComicBookPdfProfile profile = {});

  // "#RRGGBB" as an opaque colour from the low 24 bits of the hexadecimal number after the first "#";
  // white when it does not read.
  static QColor _color(const QString& text);
  // Only exactly six hexadecimal digits once the first "#" is removed give a colour; white otherwise.
  static QColor _strictColor(const QString& text);
};

}  // namespace qv
