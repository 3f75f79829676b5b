#include "studio/import_export/export_dialogs.h"

#include "studio/components/snack_bar_host.h"
#include "studio/import_export/book_export_dialog.h"
#include "studio/import_export/project_export_dialog.h"

namespace qv {

QCoro::Task<void> showExportDialog(QWidget* anchor, state::SharedRef ref, ExportKind kind) {
  if (!anchor) co_return;
  if (kind == ExportKind::docx || kind == ExportKind::epub) {
    QCoro::Task<void> shown =
        BookExportDialog::show(anchor, std::move(ref), kind == ExportKind::docx ? BookExportKind::docx : BookExportKind::epub);
    co_await std::move(shown);
    co_return;
  }
  if (kind == ExportKind::project) {
    QCoro::Task<void> shown = ProjectExportDialog::show(anchor, std::move(ref), std::nullopt);
    co_await std::move(shown);
    co_return;
  }
  QString name;
  switch (kind) {
    case ExportKind::docx: name = QStringLiteral("Word"); break;
    case ExportKind::epub: name = QStringLiteral("EPUB"); break;
    case ExportKind::pdf: name = QStringLiteral("PDF"); break;
    case ExportKind::project: name = QStringLiteral("Project"); break;
  }
  SnackBarHost::showMessage(anchor, name + QStringLiteral(" export is not available yet in this version."));
}

}  // namespace qv
