#pragma once

// Showing PDF files in the studio: a scrolling column of pages for given bytes.

#include <QByteArray>
#include <QWidget>

#include <memory>

class QLabel;
class QPdfView;

namespace qv {

class PdfPagesDisplay;

// The pages of one PDF, one under the other, fitted to the width; nothing to print or share. The PDF
// reader behind it is opened with the first of these views (platform/pdf/pdf_module.h); where it is
// missing, the view says so in words instead, and shows no pages.
class PdfPagesView : public QWidget {
  Q_OBJECT
 public:
  explicit PdfPagesView(QWidget* parent = nullptr);
  ~PdfPagesView() override;
  // Shows these bytes (a copy is kept while they show); `name` is the document's name.
  void setPdf(const QByteArray& bytes, const QString& name);
  int pageCount() const;
  // Null where the PDF reader is missing.
  QPdfView* view() const;
  // What the view says where the PDF reader is missing; null where it shows pages.
  QLabel* unavailableNote() const { return m_unavailable; }

 private:
  std::unique_ptr<PdfPagesDisplay> m_display;
  QLabel* m_unavailable = nullptr;
};

}  // namespace qv
