#pragma once

// The pages of a prose PDF as they are filled: single pages (cover, title, part) and flowing sections
// that break a column of blocks over as many pages as they need, each page with its running header
// and page number. Pages are drawn on the canvas as soon as they are started; the numbering runs in
// document order over every page.

#include "export/pdf/pdf_blocks.h"
#include "export/pdf/pdf_page_numbering.h"
#include "export/pdf/pdf_text_setter.h"

#include <QImage>
#include <QSizeF>

#include <functional>
#include <vector>

namespace qv {

class PdfCanvas;

// A page's margins; with `mirrored`, inside and outside trade places on left-hand (even) pages.
struct PdfMargins {
  double top = 72;
  double bottom = 72;
  double inside = 72;
  double outside = 72;
  bool mirrored = false;
};

struct PdfFooterStyle {
  bool outer = false;  // the number at the outer edge (left on even pages, right on odd), else centred
};

class PdfPageFlow {
 public:
  // The running header of a section's page: given the page's number in the document (from 1, the
  // cover included) and whether it is the section's first page, the text to show (empty for none).
  using HeaderText = std::function<QString(int documentPage, bool firstOfSection)>;

  PdfPageFlow(PdfCanvas& canvas, PdfTextSetter& setter, QSizeF pageSize, PdfPageNumbering numbering,
              PdfFooterStyle footer);

  // The column width of pages with these margins (the same on left- and right-hand pages).
  double columnWidth(const PdfMargins& margins) const;

  // One page holding the picture scaled to fit inside it, centred, without margins.
  void coverPage(const QImage& image);
  // One page holding the blocks as a column centred on the page inside the margins.
  void centredPage(PdfPageRole role, const PdfMargins& margins, const std::vector<PdfBlock>& blocks);

  // Makes the next page a right-hand (odd) one: when it would be a left-hand page, an empty page without
  // header or number (which still counts in a running series) comes first.
  void toRightHandPage();

  // A flowing section: it starts on a new page, takes blocks and ends with the next section or page.
  void beginSection(PdfPageRole role, const PdfMargins& margins, HeaderText header = {});
  void add(const PdfBlock& block);

  int documentPages() const { return m_documentPage; }

 private:
  void newPage();
  QRectF textArea(const PdfMargins& margins) const;
  void drawLine(const PdfSetLine& line, double x, double top);
  void placeParagraph(const PdfBlock& block);
  bool fits(double height) const { return m_y + height <= m_bottom + 1e-6; }

  PdfCanvas& m_canvas;
  PdfTextSetter& m_setter;
  QSizeF m_pageSize;
  PdfPageNumbering m_numbering;
  PdfFooterStyle m_footer;
  int m_documentPage = 0;
  // The section being filled.
  PdfPageRole m_role = PdfPageRole::chapter;
  PdfMargins m_margins;
  HeaderText m_header;
  bool m_firstOfSection = false;
  double m_x = 0;
  double m_y = 0;
  double m_top = 0;
  double m_bottom = 0;
  bool m_pageEmpty = true;
};

}  // namespace qv
