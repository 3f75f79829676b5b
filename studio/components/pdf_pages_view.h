#pragma once

// The pages of one PDF, one under the other, fitted to the width; nothing to print or share.

#include <QByteArray>
#include <QWidget>

class QBuffer;
class QPdfDocument;
class QPdfView;

namespace qv {

class PdfPagesView : public QWidget {
  Q_OBJECT
 public:
  explicit PdfPagesView(QWidget* parent = nullptr);
  // Closes the document before its bytes go: the view renders pages on a thread of its own, which
  // may still be reading them.
  ~PdfPagesView() override;
  // Shows these bytes (a copy is kept while they show); `name` is the document's name.
  void setPdf(const QByteArray& bytes, const QString& name);
  int pageCount() const;
  QPdfView* view() const { return m_view; }

 private:
  QByteArray m_bytes;
  QBuffer* m_buffer;
  QPdfDocument* m_document;
  QPdfView* m_view;
};

}  // namespace qv
