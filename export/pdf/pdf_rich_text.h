#pragma once

// Rich-text content (Delta JSON) as the blocks of a prose PDF: paragraphs with bold, italic,
// underlined and struck runs, headings, empty lines, a drop capital on the first paragraph and
// numbered footnote markers whose texts are gathered for the chapter's notes. Other attributes are
// ignored (their text is set plainly) and embedded objects are left out.

#include "export/pdf/pdf_blocks.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

struct PdfRichTextStyle {
  Qt::Alignment defaultAlignment = Qt::AlignJustify;
  double baseFontSizePt = 12;
  double lineHeight = 1.5;
  std::optional<std::int64_t> dropCapLines;  // a drop capital of that many lines on the first paragraph
};

class PdfRichText {
 public:
  // The blocks of one content. Content that is absent, empty, not a JSON list, or that fails while
  // being read (attributes that are no map, a heading level that is no integer) gives no blocks at
  // all. With `footnotes`, each run's footnote text is appended to it and numbered by its new length
  // (so numbers run on over every content of a chapter); without, the run shows no number.
  static std::vector<PdfBlock> blocks(const std::optional<QString>& content, const PdfRichTextStyle& style,
                                      QStringList* footnotes);
  // The drop capital's size: the body size grown so the letter spans `lines` lines.
  static double dropCapSize(double baseFontSizePt, double lineHeight, std::int64_t lines);
};

}  // namespace qv
