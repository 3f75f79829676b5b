/*
 * Picks the export dialog for a kind, passing three book formats to one dialog and the project to
 * another, and finishes when that dialog's task does.
 */
#include "studio/import_export/export_dialogs.h"

#include "studio/import_export/book_export_dialog.h"
#include "studio/import_export/project_export_dialog.h"

namespace qv {

QCoro::Task<void> showExportDialog(QWidget* anchor, state::SharedRef ref, ExportKind kind) {
  if (!anchor) co_return;
  if (kind != ExportKind::project) {
    // The project kind is excluded above, so what is neither docx nor epub here is pdf.
    const BookExportKind book = kind == ExportKind::docx   ? BookExportKind::docx
                                : kind == ExportKind::epub ? BookExportKind::epub
                                                           : BookExportKind::pdf;
    QCoro::Task<void> shown = BookExportDialog::show(anchor, std::move(ref), book);
    co_await std::move(shown);
    co_return;
  }
  QCoro::Task<void> shown = ProjectExportDialog::show(anchor, std::move(ref), std::nullopt);
  co_await std::move(shown);
}

}  // namespace qv
