#pragma once

// Paragraph blocks shaped and broken into lines by Qt, in points, the same on every machine: a 72-dpi
// layout device (one point is one pixel), no hinting, design metrics and no font merging, so the line
// breaks (and the page count the print cover's spine is sized by) never depend on the screen. Every
// glyph run is checked to come from the export's own font files before it is drawn from them.

#include "export/pdf/pdf_blocks.h"
#include "export/pdf/pdf_canvas.h"
#include "platform/core/errors.h"

#include <QHash>
#include <QLineF>
#include <QPair>

#include <memory>
#include <vector>

namespace qv {

// The fonts of one export by face, and the chain that stands in for glyphs the body font lacks.
struct PdfFontSet {
  std::shared_ptr<const PdfFont> regular;
  std::shared_ptr<const PdfFont> bold;
  std::shared_ptr<const PdfFont> italic;
  std::shared_ptr<const PdfFont> boldItalic;
  std::shared_ptr<const PdfFont> heading;
  std::shared_ptr<const PdfFont> dropCap;
  std::vector<std::shared_ptr<const PdfFont>> symbols;
  // Characters of any span that its face lacks come from `symbols` (else only those of spans marked
  // symbolFallback), and one that no font has fails the setting with PdfUndrawableCharacter.
  bool fallBackEverywhere = false;

  const std::shared_ptr<const PdfFont>& face(PdfFace face) const;
};

// A character that none of the export's fonts can draw; the text would show a gap in its place.
class PdfUndrawableCharacter : public Error {
 public:
  explicit PdfUndrawableCharacter(char32_t code);
  char32_t code() const { return m_code; }

 private:
  char32_t m_code;
};

struct PdfStroke {
  QLineF line;
  double widthPt = 0;
};

// One line of a set paragraph, its glyphs and strokes relative to the line's top left corner at the
// column's left edge. A drop capital belongs to the paragraph's first line.
struct PdfSetLine {
  double heightPt = 0;   // the line's own height
  double advancePt = 0;  // from this line's top to the next one's, or to the paragraph's end
  double textWidthPt = 0;  // the width its text takes, without the alignment's offset
  std::vector<PdfGlyphRun> runs;
  std::vector<PdfStroke> strokes;
};

class PdfTextSetter {
 public:
  explicit PdfTextSetter(PdfFontSet fonts);
  ~PdfTextSetter();

  // The lines of a paragraph block set in a column `widthPt` wide. Lines beside a drop capital are
  // narrowed by its width and gap; lines below it run at full width. Throws Error when Qt set a glyph
  // in a font other than the export's own file for it.
  std::vector<PdfSetLine> set(const PdfBlock& paragraph, double widthPt);
 private:
  struct Span;
  std::vector<Span> resolved(const std::vector<PdfSpan>& spans);
  const std::shared_ptr<const PdfFont>& fontOf(const QRawFont& raw);

  PdfFontSet m_fonts;
  QHash<QString, std::shared_ptr<const PdfFont>> m_byFamily;  // the families whose runs passed the check
  // Per face and character: the symbol font drawing it, -1 when the face itself does, -2 when none can.
  QHash<QPair<const PdfFont*, char32_t>, int> m_fallbackFor;
};

}  // namespace qv
