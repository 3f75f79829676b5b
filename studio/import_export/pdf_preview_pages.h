#pragma once

// The full-window print export preview the author confirms before the print files are saved.

#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/pdf_pages_view.h"
#include "studio/import_export/prose_print_files.h"

#include <QByteArray>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace qv {

struct Theme;

// "Print export preview": the interior and the cover PDF on two tabs, "Back to export settings"
// answering no and "Save package" or "Save PDF" answering yes.
class ProsePrintPreviewDialog : public OverlayDialog {
  Q_OBJECT
 public:
  ProsePrintPreviewDialog(const Theme& theme, const PrintFiles& files, ProsePrintTarget target,
                          QWidget* parent = nullptr);

  // Opens over `anchor`'s window; true only when the author chose to save. Closing it any other way
  // (Escape, the dialog going away) is no.
  static QCoro::Task<bool> show(Theme theme, QWidget* anchor, PrintFiles files, ProsePrintTarget target);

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
