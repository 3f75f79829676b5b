// The studio's PDF reader: the one place that names Qt's PDF libraries. Built as a module of its own and
// opened by platform/pdf/pdf_module.h the first time a PDF is shown or drawn, so a session that never
// shows one never loads those libraries. It links Qt alone: nothing of the studio's libraries, whose
// code and state the program already holds.

#include "platform/pdf/pdf_module.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>
#include <QPdfView>
#include <QSize>
#include <QSizeF>

namespace {

class PageDocument final : public qv::PdfPageDocument {
 public:
  explicit PageDocument(const QByteArray& pdf) {
    m_source.setData(pdf);
    m_source.open(QIODevice::ReadOnly);
    m_document.load(&m_source);
  }
  ~PageDocument() override { m_document.close(); }

  // A file without pages opens with no error but never becomes ready: it simply gives no page.
  bool readable() const { return m_document.error() == QPdfDocument::Error::None; }
  int pageCount() const override { return m_document.pageCount(); }
  QSizeF pagePointSize(int page) const override { return m_document.pagePointSize(page); }
  QImage render(int page, QSize pixels) const override { return m_document.render(page, pixels); }

 private:
  QBuffer m_source;
  // render() is not const in Qt's own class, though it changes nothing a caller sees.
  mutable QPdfDocument m_document;
};

class PagesDisplay final : public qv::PdfPagesDisplay {
 public:
  explicit PagesDisplay(QWidget* parent)
      : m_buffer(new QBuffer), m_document(new QPdfDocument), m_view(new QPdfView(parent)) {
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(12);
    m_view->setDocument(m_document);
  }

  ~PagesDisplay() override {
    // The view renders on a thread of its own from the document, which reads the buffer: take them
    // down in that order.
    m_view->setDocument(nullptr);
    m_document->close();  // waits for a page being rendered
    delete m_view;
    delete m_document;
    delete m_buffer;
  }

  QWidget* widget() const override { return m_view; }
  QPdfView* view() const override { return m_view; }

  void show(const QByteArray& pdf, const QString& name) override {
    m_document->close();
    m_buffer->close();
    m_bytes = pdf;
    m_buffer->setData(m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    m_document->load(m_buffer);
    m_view->setObjectName(name);
  }

  int pageCount() const override { return m_document->pageCount(); }

 private:
  QByteArray m_bytes;
  QBuffer* m_buffer;
  QPdfDocument* m_document;
  QPdfView* m_view;
};

class Module final : public qv::PdfModule {
 public:
  std::unique_ptr<qv::PdfPageDocument> read(const QByteArray& pdf) const override {
    auto document = std::make_unique<PageDocument>(pdf);
    if (!document->readable()) return nullptr;
    return document;
  }

  std::unique_ptr<qv::PdfPagesDisplay> makePagesDisplay(QWidget* parent) const override {
    return std::make_unique<PagesDisplay>(parent);
  }
};

}  // namespace

extern "C" Q_DECL_EXPORT const qv::PdfModule* qv_pdf_module(int version) {
  static const Module module;
  return version == qv::kPdfModuleVersion ? &module : nullptr;
}
