/*
 * Places blocks one below another on the pages of a canvas and starts a new page when one is full.
 * A section or centred page sets the role, margins and header, and newPage() works out from them
 * the room between m_top and m_bottom; m_y then moves down through it as blocks are added. Each
 * page started, the cover and blank ones too, raises m_documentPage and takes a step in the
 * numbering, because left and right pages are told apart by that count. Blocks may be added only
 * after beginSection() has opened a page.
 */
#include "export/pdf/pdf_page_flow.h"

#include "export/pdf/pdf_canvas.h"
#include "platform/core/errors.h"

namespace qv {

namespace pdf_page_flow {
namespace {

const QColor headerGrey(117, 117, 117);
constexpr double headerSizePt = 9;
constexpr double headerGapPt = 8;
constexpr double numberSizePt = 10;

Error tooTall(const QString& what) {
  return Error(QStringLiteral("%1 is taller than the room for text on a page: choose smaller margins or a smaller "
                              "font size.")
                   .arg(what));
}

// The size of a picture scaled to fit inside `box`, keeping its proportions.
QSizeF fitted(const QImage& image, QSizeF box) {
  // The empty size tells the caller that there is nothing to draw. A picture smaller than the box
  // is enlarged to fit: 1000 by 1000 pixels in a box of 400 by 600 gives 400 by 400.
  if (image.isNull()) return {};
  return QSizeF(image.size()).scaled(box, Qt::KeepAspectRatio);
}

}  // namespace
}  // namespace pdf_page_flow

PdfPageFlow::PdfPageFlow(PdfCanvas& canvas, PdfTextSetter& setter, QSizeF pageSize, PdfPageNumbering numbering,
                         PdfFooterStyle footer)
    : m_canvas(canvas), m_setter(setter), m_pageSize(pageSize), m_numbering(numbering), m_footer(footer) {}

double PdfPageFlow::columnWidth(const PdfMargins& margins) const {
  return m_pageSize.width() - margins.inside - margins.outside;
}

// On even pages of a mirrored book the outside margin is on the left: with 54 inside and 36
// outside, the text starts at 54 on page 3 and at 36 on page 4. The width is the same on both,
// which lets a paragraph continue over a page break without being set again.
QRectF PdfPageFlow::textArea(const PdfMargins& margins) const {
  const bool verso = margins.mirrored && m_documentPage % 2 == 0;
  const double left = verso ? margins.outside : margins.inside;
  return QRectF(left, margins.top, columnWidth(margins), m_pageSize.height() - margins.top - margins.bottom);
}

void PdfPageFlow::newPage() {
  using namespace pdf_page_flow;
  m_canvas.beginPage(m_pageSize);
  // Counted before the text area and the header are worked out, since both depend on whether this
  // page is odd or even.
  ++m_documentPage;
  const QString number = m_numbering.next(m_role);
  const QRectF area = textArea(m_margins);
  m_x = area.left();
  m_top = area.top();
  m_bottom = area.bottom();
  const QString header = m_header ? m_header(m_documentPage, m_firstOfSection) : QString();
  m_firstOfSection = false;
  if (!header.isEmpty()) {
    const std::vector<PdfSetLine> lines =
        m_setter.set(PdfBlock::paragraph({PdfSpan{header, PdfFace::regular, headerSizePt}}, Qt::AlignHCenter),
                     area.width());
    for (const PdfSetLine& line : lines) {
      PdfSetLine grey = line;
      for (PdfGlyphRun& run : grey.runs) run.color = headerGrey;
      drawLine(grey, m_x, m_top);
      m_top += line.advancePt;
    }
    // Header and gap are taken from the room for text: a header line advancing 11 points moves the
    // top down by 19.
    m_top += headerGapPt;
  }
  if (!number.isEmpty()) {
    const bool even = m_documentPage % 2 == 0;
    const Qt::Alignment alignment = !m_footer.outer ? Qt::AlignHCenter : even ? Qt::AlignLeft : Qt::AlignRight;
    const std::vector<PdfSetLine> lines =
        m_setter.set(PdfBlock::paragraph({PdfSpan{number, PdfFace::regular, numberSizePt}}, alignment), area.width());
    if (!lines.empty()) {
      // The number stands at the foot of the text area, and the bottom moves up by its height so
      // that text cannot run into it.
      m_bottom -= lines.front().heightPt;
      drawLine(lines.front(), m_x, m_bottom);
    }
  }
  m_y = m_top;
}

// The positions in a set line count from its own top left corner. They are shifted in a copy, so
// the line itself stays unchanged.
void PdfPageFlow::drawLine(const PdfSetLine& line, double x, double top) {
  const QPointF offset(x, top);
  for (const PdfGlyphRun& run : line.runs) {
    PdfGlyphRun placed = run;
    for (QPointF& p : placed.positions) p += offset;
    m_canvas.drawGlyphRun(placed);
  }
  for (const PdfStroke& stroke : line.strokes)
    m_canvas.strokeLine(stroke.line.p1() + offset, stroke.line.p2() + offset, stroke.widthPt, Qt::black);
}

// Ignores the margins and leaves the writing position alone, so a section must begin before any
// block is added.
void PdfPageFlow::coverPage(const QImage& image) {
  m_role = PdfPageRole::cover;
  m_header = {};
  m_canvas.beginPage(m_pageSize);
  ++m_documentPage;
  m_numbering.next(m_role);
  const QSizeF size = pdf_page_flow::fitted(image, m_pageSize);
  m_canvas.drawImage(image, QRectF(QPointF((m_pageSize.width() - size.width()) / 2,
                                           (m_pageSize.height() - size.height()) / 2),
                                   size));
}

void PdfPageFlow::toRightHandPage() {
  // An even count means that the next page is odd and so already on the right. After page 5 a
  // blank page 6 is added, and the next section opens on page 7.
  if (m_documentPage % 2 == 0) return;
  m_role = PdfPageRole::blank;
  m_header = {};
  m_canvas.beginPage(m_pageSize);
  ++m_documentPage;
  m_numbering.next(m_role);
}

void PdfPageFlow::centredPage(PdfPageRole role, const PdfMargins& margins, const std::vector<PdfBlock>& blocks) {
  m_role = role;
  m_margins = margins;
  m_header = {};
  newPage();
  const double width = m_bottom >= m_top ? columnWidth(margins) : 0;
  struct Placed {
    double above = 0;
    std::vector<PdfSetLine> lines;
    double below = 0;
  };
  std::vector<Placed> column;
  double height = 0;
  for (const PdfBlock& block : blocks) {
    Placed placed{block.spaceAbovePt, {}, block.spaceBelowPt};
    if (block.kind == PdfBlock::Kind::paragraph) {
      placed.lines = m_setter.set(block, width);
    } else {
      // Other kinds of block are not drawn here; their height only widens the gap.
      placed.above += block.heightPt;
    }
    height += placed.above + placed.below;
    for (const PdfSetLine& line : placed.lines) height += line.advancePt;
    column.push_back(std::move(placed));
  }
  // With room from 60 to 560 and a column 100 high, the first line starts at 260. A column taller
  // than the room starts at the top.
  double y = std::max(m_top, m_top + (m_bottom - m_top - height) / 2);
  for (const Placed& placed : column) {
    y += placed.above;
    for (const PdfSetLine& line : placed.lines) {
      drawLine(line, m_x, y);
      y += line.advancePt;
    }
    y += placed.below;
  }
}

void PdfPageFlow::beginSection(PdfPageRole role, const PdfMargins& margins, HeaderText header) {
  m_role = role;
  m_margins = margins;
  m_header = std::move(header);
  // Set before newPage(), which passes it to the header function and then clears it, so only the
  // section's first page counts as first.
  m_firstOfSection = true;
  newPage();
}

void PdfPageFlow::add(const PdfBlock& block) {
  using namespace pdf_page_flow;
  const double width = columnWidth(m_margins);
  switch (block.kind) {
    case PdfBlock::Kind::space: {
      const double height = block.spaceAbovePt + block.heightPt + block.spaceBelowPt;
      // A space that does not fit ends the page; it is not carried to the top of the next.
      if (!fits(height)) {
        // A page that is still empty is kept, so a space never leaves a blank page behind.
        if (m_y > m_top) newPage();
        return;
      }
      m_y += height;
      return;
    }
    case PdfBlock::Kind::paragraph:
      placeParagraph(block);
      return;
    case PdfBlock::Kind::image: {
      const QSizeF size = fitted(block.image, QSizeF(width, block.heightPt));
      if (size.isEmpty()) return;
      if (!fits(size.height())) {
        if (m_y > m_top) newPage();
        // The page is empty at this point, so turning to another would not help and the export
        // stops with a message.
        if (!fits(size.height())) throw tooTall(QStringLiteral("The scene-break picture"));
      }
      m_canvas.drawImage(block.image, QRectF(QPointF(m_x + (width - size.width()) / 2, m_y), size));
      m_y += size.height();
      return;
    }
    case PdfBlock::Kind::rule: {
      if (!fits(block.heightPt)) {
        if (m_y > m_top) newPage();
        if (!fits(block.heightPt)) throw tooTall(QStringLiteral("The rule above the notes"));
      }
      const double middle = m_y + block.heightPt / 2;
      const double end = m_x + width - block.ruleEndInsetPt;
      // The line runs through the middle of the block's height and stops short of the right edge:
      // with an inset of 200 in a column of 300 it is 100 long. In a column no wider than the
      // inset nothing is drawn, but the height is still used.
      if (end > m_x) m_canvas.strokeLine(QPointF(m_x, middle), QPointF(end, middle), block.ruleWidthPt, Qt::black);
      m_y += block.heightPt;
      return;
    }
  }
}

void PdfPageFlow::placeParagraph(const PdfBlock& block) {
  using namespace pdf_page_flow;
  if (block.spaceAbovePt > 0) {
    // When the gap does not fit, the page break takes its place and the paragraph starts at the
    // top of the next page.
    if (fits(block.spaceAbovePt)) {
      m_y += block.spaceAbovePt;
    } else if (m_y > m_top) {
      newPage();
    }
  }
  const std::vector<PdfSetLine> lines = m_setter.set(block, columnWidth(m_margins));
  for (const PdfSetLine& line : lines) {
    // The test uses the line's own height, while the position moves by its advance, so the spacing
    // after the last line need not fit.
    if (!fits(line.heightPt)) {
      if (m_y > m_top) newPage();
      if (!fits(line.heightPt)) throw tooTall(QStringLiteral("A line of text"));
    }
    drawLine(line, m_x, m_y);
    m_y += line.advancePt;
  }
  // Space below is cut off at the bottom rather than carried over: at 555 with a bottom of 560, a
  // space of 28 ends at 560. Negative space counts as none.
  m_y = std::min(m_bottom, m_y + std::max(0.0, block.spaceBelowPt));
}

}  // namespace qv
