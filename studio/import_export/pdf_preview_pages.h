#pragma once

// Showing PDF files in the studio: a scrolling column of pages for given bytes, the full-window print
// export preview the author confirms before the print files are saved.

#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/import_export/prose_print_files.h"

#include <QByteArray>
#include <QWidget>

class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace qv {

// The pages of one PDF, one under the other, fitted to the width; nothing to print or share.
class PdfPagesView : public QWidget {
  Q_OBJECT
 public:
  explicit PdfPagesView(QWidget* parent = nullptr);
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

// "Print export preview": the interior and the cover PDF on two tabs, "Back to export settings"
// answering no and "Save package" or "Save PDF" answering yes.
class ProsePrintPreviewDialog : public OverlayDialog {
  Q_OBJECT
 public:
  ProsePrintPreviewDialog(const PrintFiles& files, ProsePrintTarget target, QWidget* parent = nullptr);

  // Opens over `anchor`'s window; true only when the author chose to save. Closing it any other way
  // (Escape, the dialog going away) is no.
  static QCoro::Task<bool> show(QWidget* anchor, PrintFiles files, ProsePrintTarget target);

  QToolButton* backButton() const { return m_back; }
  QPushButton* saveButton() const { return m_save; }
  QTabBar* tabs() const { return m_tabs; }
  PdfPagesView* interiorPages() const { return m_interior; }
  PdfPagesView* coverPages() const { return m_cover; }

  void fitTo(const QSize& window) override;

 private:
  QToolButton* m_back;
  QPushButton* m_save;
  QTabBar* m_tabs;
  QStackedWidget* m_stack;
  PdfPagesView* m_interior;
  PdfPagesView* m_cover;
};

}  // namespace qv
