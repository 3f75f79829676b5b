#pragma once

// The column of blocks a flowing page section is made of: spaces, paragraphs of styled spans (with an
// optional drop capital), pictures and rules. Sizes are points. The page flow shapes and places them;
// only paragraphs split over pages, between their lines.

#include <QImage>
#include <QString>
#include <Qt>

#include <optional>
#include <vector>

namespace qv {

// Which of an export's fonts a span is set in.
enum class PdfFace { regular, bold, italic, boldItalic, heading, dropCap };

struct PdfSpan {
  QString text;
  PdfFace face = PdfFace::regular;
  double sizePt = 12;
  bool underline = false;
  bool strike = false;
  // Characters the face lacks are taken from the export's symbol fonts (scene-break glyphs).
  bool symbolFallback = false;
  // How far the span sits above its line's baseline (below it when negative): raised and lowered text.
  double risePt = 0;
  bool operator==(const PdfSpan&) const = default;
};

// The first letter of a paragraph set large in the drop-cap face, its top `raisePt` above the
// paragraph's first line, with `gapPt` before the text beside it.
struct PdfDropCap {
  QString capital;
  double sizePt = 0;
  double raisePt = 0;
  double gapPt = 3;
  bool operator==(const PdfDropCap&) const = default;
};

struct PdfBlock {
  enum class Kind { space, paragraph, image, rule };
  Kind kind = Kind::space;
  double spaceAbovePt = 0;
  double spaceBelowPt = 0;
  double heightPt = 0;  // a space's height, a picture's height, a rule's band
  // Paragraphs: spans in order, alignment, the space added between lines and the letter spacing.
  std::vector<PdfSpan> spans;
  Qt::Alignment alignment = Qt::AlignLeft;
  double lineSpacingPt = 0;
  double letterSpacingPt = 0;
  std::optional<PdfDropCap> dropCap;
  // Pictures, centred in the column.
  QImage image;
  // Rules: how far before the column's right edge the rule ends, and its thickness.
  double ruleEndInsetPt = 0;
  double ruleWidthPt = 0;

  static PdfBlock space(double heightPt) {
    PdfBlock b;
    b.heightPt = heightPt;
    return b;
  }
  static PdfBlock paragraph(std::vector<PdfSpan> spans, Qt::Alignment alignment, double spaceBelowPt = 0) {
    PdfBlock b;
    b.kind = Kind::paragraph;
    b.spans = std::move(spans);
    b.alignment = alignment;
    b.spaceBelowPt = spaceBelowPt;
    return b;
  }
};

}  // namespace qv
