#include "studio/components/pdf_pages_view.h"

#include "platform/core/errors.h"
#include "platform/pdf/pdf_module.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

PdfPagesView::PdfPagesView(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  try {
    m_display = pdfModule().makePagesDisplay(this);
    column->addWidget(m_display->widget());
  } catch (const Error& error) {
    m_unavailable = new QLabel(error.message(), this);
    m_unavailable->setWordWrap(true);
    m_unavailable->setAlignment(Qt::AlignCenter);
    column->addWidget(m_unavailable);
  }
}

PdfPagesView::~PdfPagesView() {
  // The pages widget is a child of this one: the display takes it down itself, in its own order, before
  // the children go.
  m_display.reset();
}

void PdfPagesView::setPdf(const QByteArray& bytes, const QString& name) {
  if (m_display) m_display->show(bytes, name);
}

int PdfPagesView::pageCount() const { return m_display ? m_display->pageCount() : 0; }

QPdfView* PdfPagesView::view() const { return m_display ? m_display->view() : nullptr; }

}  // namespace qv
