/*
 * Turns a content's lines into layout blocks in one pass: each line from the walker becomes a
 * heading, a vertical space or a paragraph whose spans follow the runs' attributes. Two things
 * carry over between lines: whether the drop capital is still to be placed, and the caller's
 * footnote list, whose length serves as the note counter. Contents that share a list must
 * therefore come in reading order. A failure partway discards the blocks built so far.
 */
#include "export/pdf/pdf_rich_text.h"

#include "export/delta_lines.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QTextBoundaryFinder>

#include <nlohmann/json.hpp>

namespace qv {

namespace pdf_rich_text {
namespace {

Qt::Alignment alignmentOf(const Attributes& line, Qt::Alignment fallback) {
  const std::optional<QString> align = deltaText(line, "align");
  if (align == QLatin1String("center")) return Qt::AlignHCenter;
  if (align == QLatin1String("right")) return Qt::AlignRight;
  if (align == QLatin1String("justify")) return Qt::AlignJustify;
  if (align == QLatin1String("left")) return Qt::AlignLeft;
  // A missing or unknown value ends here, as an empty optional equals none of the strings.
  return fallback;
}

// The heading level of a line, none for a plain line. A level that is not an integer spoils the content.
std::optional<std::int64_t> headerOf(const Attributes& line) {
  const Json* header = line.find("header");
  if (!header || header->is_null()) return std::nullopt;
  if (!header->is_number_integer()) throw TypeError(QStringLiteral("A heading level is not a whole number"));
  return header->get<std::int64_t>();
}

PdfFace faceOf(const Attributes& run) {
  const bool bold = deltaFlag(run, "bold");
  const bool italic = deltaFlag(run, "italic");
  if (bold && italic) return PdfFace::boldItalic;
  if (bold) return PdfFace::bold;
  if (italic) return PdfFace::italic;
  return PdfFace::regular;
}

// The first user-perceived character of the text: a letter with its accents, never half a pair.
qsizetype firstGraphemeLength(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  const qsizetype next = finder.toNextBoundary();
  // Without a boundary the finder gives -1, so the whole text is taken, which is 0 for empty text.
  return next > 0 ? next : text.size();
}

}  // namespace
}  // namespace pdf_rich_text

double PdfRichText::dropCapSize(double baseFontSizePt, double lineHeight, std::int64_t lines) {
  // One line gives the body size itself; 12 pt at line height 1.5 over 3 lines gives 12 * (1 + 2 *
  // 1.5 / 0.7), about 63.4 pt.
  return baseFontSizePt * (1 + double(lines - 1) * lineHeight / 0.7);
}

std::vector<PdfBlock> PdfRichText::blocks(const std::optional<QString>& content, const PdfRichTextStyle& style,
                                          QStringList* footnotes) {
  using namespace pdf_rich_text;
  std::vector<PdfBlock> blocks;
  const double size = style.baseFontSizePt;
  const double paragraphSpace = size * (style.lineHeight - 1);
  const double emptyLine = size * style.lineHeight;
  // Added by the setter to each line's own font height, not a full line pitch: 6 pt for 12 pt text
  // at 1.5.
  const double lineSpacing = size * style.lineHeight - size;
  // Stays set across headings, empty lines and paragraphs without spans, so the capital goes to
  // the first paragraph with text.
  bool dropCapPending = style.dropCapLines.has_value();
  // Notes numbered by this content are taken back when the content turns out to be unreadable.
  const qsizetype notesBefore = footnotes ? footnotes->size() : 0;
  try {
    DeltaLineWalker walker(content);
    while (std::optional<DeltaLine> line = walker.next()) {
      const Qt::Alignment alignment = alignmentOf(line->attributes, style.defaultAlignment);
      if (const std::optional<std::int64_t> level = headerOf(line->attributes)) {
        const double headingSize = *level == 1 ? 20 : *level == 2 ? 16 : 14;
        QString text;
        for (const DeltaRun& run : line->runs) text += run.text;
        // An empty heading still takes up its height, and the space around it set below applies
        // either way.
        PdfBlock heading = text.isEmpty()
                               ? PdfBlock::space(headingSize)
                               : PdfBlock::paragraph({PdfSpan{text, PdfFace::heading, headingSize}}, alignment);
        heading.spaceAbovePt = 10;
        heading.spaceBelowPt = 4;
        blocks.push_back(std::move(heading));
        continue;
      }
      if (line->runs.empty()) {
        blocks.push_back(PdfBlock::space(emptyLine));
        continue;
      }
      std::vector<PdfSpan> spans;
      for (const DeltaRun& run : line->runs) {
        const std::optional<QString> note = footnotes ? deltaFootnote(run) : std::nullopt;
        PdfSpan span{note ? footnoteAnchor(run) : run.text, faceOf(run.attributes), size};
        span.underline = deltaFlag(run.attributes, "underline");
        span.strike = deltaFlag(run.attributes, "strike");
        // Raised and lowered text is set smaller, off the baseline, as a word processor sets it.
        if (const DeltaScript script = deltaScript(run.attributes); script != DeltaScript::none) {
          // For 12 pt text this is 8.4 pt, raised by 3.96 pt or lowered by 1.8 pt.
          span.sizePt = 0.7 * size;
          span.risePt = script == DeltaScript::super ? 0.33 * size : -0.15 * size;
        }
        if (!span.text.isEmpty()) spans.push_back(std::move(span));
        if (note) {
          // Appended before the marker is made, so the new length is this note's number, starting
          // from 1.
          footnotes->append(*note);
          spans.push_back(PdfSpan{QString::number(footnotes->size()), PdfFace::regular, 0.7 * size});
        }
      }
      PdfBlock paragraph = PdfBlock::paragraph({}, alignment, paragraphSpace);
      paragraph.lineSpacingPt = lineSpacing;
      if (dropCapPending && !spans.empty()) {
        dropCapPending = false;
        QString& first = spans.front().text;
        const qsizetype length = firstGraphemeLength(first);
        const double capSize = dropCapSize(size, style.lineHeight, *style.dropCapLines);
        paragraph.dropCap = PdfDropCap{first.left(length), capSize, 0.2 * (capSize - size)};
        first.remove(0, length);
        // The capital was the whole first span, as with a single bold letter; no empty span is
        // left behind.
        if (first.isEmpty()) spans.erase(spans.begin());
      }
      paragraph.spans = std::move(spans);
      blocks.push_back(std::move(paragraph));
    }
  } catch (const Error&) {
    // Notes from earlier contents stay, so the next content continues their numbering without a
    // gap.
    if (footnotes) footnotes->resize(notesBefore);
    return {};
  }
  return blocks;
}

}  // namespace qv
