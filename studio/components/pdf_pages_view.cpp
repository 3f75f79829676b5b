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
  // The view renders on a thread of its own from the document, which reads the buffer: take them down
  // in that order (as children they would go in the order made, the buffer first).
  m_view->setDocument(nullptr);
  m_document->close();  // waits for a page being rendered
  delete m_view;
  delete m_document;
  delete m_buffer;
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
