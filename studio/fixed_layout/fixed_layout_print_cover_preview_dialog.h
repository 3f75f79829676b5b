#pragma once

// "Print cover preview": a rendered print cover's pages over the whole window. "Back to editor"
// answers false; "Export print cover", offered only when the flow exports, answers true. Nothing to
// print or share from here.

#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/theme/theme.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace qv {

class PdfPagesView;

class FixedLayoutPrintCoverPreviewDialog : public OverlayDialog {
  Q_OBJECT
 public:
  // `fileName` names the document the pages come from.
  FixedLayoutPrintCoverPreviewDialog(const Theme& theme, const QByteArray& bytes, QString fileName, bool allowExport,
                                     QWidget* parent = nullptr);

  // Opens over `anchor`'s window: true to export, false to go back, none when dismissed otherwise.
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, Theme theme, QByteArray bytes, QString fileName,
                                               bool allowExport);

  QToolButton* backButton() const { return m_back; }
  // Null when export is not offered.
  QPushButton* exportButton() const { return m_export; }
  QLabel* title() const { return m_title; }
  PdfPagesView* pages() const { return m_pages; }
  const QString& fileName() const { return m_fileName; }

  void fitTo(const QSize& window) override;

 private:
  QString m_fileName;
  QToolButton* m_back = nullptr;
  QLabel* m_title = nullptr;
  QPushButton* m_export = nullptr;
  PdfPagesView* m_pages = nullptr;
};

}  // namespace qv
