#include "studio/components/pdf_pages_view.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

namespace qv {

PdfPagesView::PdfPagesView(QWidget* parent)
    : QWidget(parent), m_buffer(new QBuffer(this)), m_document(new QPdfDocument(this)), m_view(new QPdfView(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_view);
  m_view->setPageMode(QPdfView::PageMode::MultiPage);
  m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  m_view->setPageSpacing(12);
  m_view->setDocument(m_document);
}

PdfPagesView::~PdfPagesView() {
  m_view->setDocument(nullptr);
  m_document->close();  // waits for a page being rendered
  m_buffer->close();
}

void PdfPagesView::setPdf(const QByteArray& bytes, const QString& name) {
  m_document->close();
  m_buffer->close();
  m_bytes = bytes;
  m_buffer->setData(m_bytes);
  m_buffer->open(QIODevice::ReadOnly);
  m_document->load(m_buffer);
  m_view->setObjectName(name);
}

int PdfPagesView::pageCount() const { return m_document->pageCount(); }

}  // namespace qv
