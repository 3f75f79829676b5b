/*
 * Runs a Word import from choosing a file to the shared review. The button starts a coroutine that
 * asks the picker for one path, loads that document, turns its sections into import sections and
 * hands them to applyLoad() with the error, title and findings. The dialog may be gone after
 * either wait, so the coroutine holds it by a weak pointer and checks it on resuming.
 */
#include "studio/import_export/docx_import_dialog.h"

#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/import_export/import_export_looks.h"
#include "studio/import_export/import_loading.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

DocxImportDialog::DocxImportDialog(state::SharedRef ref, QWidget* parent)
    : BookImportDialog(std::move(ref), QStringLiteral("Import Word Document"), ImportFormat::word, makeActions(), parent) {
  setObjectName(QStringLiteral("docxImportDialog"));
  const Theme& theme = themeOf(sharedRef());
  auto* intro = new QLabel(QStringLiteral("Select a Microsoft Word document (.docx). Heading 1 paragraphs become "
                                          "chapters; Heading 2+ paragraphs become scenes."));
  intro->setWordWrap(true);
  intro->setProperty("textRole", QStringLiteral("bodyMedium"));
  pickColumn()->addWidget(intro);
  m_choose = outlinedPickButton(theme, QStringLiteral("description"), QStringLiteral("Choose .docx File"), nullptr);
  m_choose->setObjectName(QStringLiteral("chooseDocx"));
  pickColumn()->addWidget(m_choose, 0, Qt::AlignHCenter);
  finishPickView();
  // The returned task is dropped here; a QCoro task that has started runs on without its handle.
  connect(m_choose, &QPushButton::clicked, this, [this] { _pick(this); });
}

QCoro::Task<void> DocxImportDialog::_pick(QPointer<DocxImportDialog> self) {
  // The shared pointer sits in the coroutine's frame, so the picker stays alive through the wait
  // even if the dialog is deleted.
  const std::shared_ptr<FilePicker> picker = self->picker();
  QCoro::Task<QStringList> picking =
      picker->openPaths(self, QStringLiteral("Select Word Document"), {QStringLiteral("docx")}, false);
  const QStringList paths = co_await std::move(picking);
  // Stops when the dialog was deleted, was closed but not yet deleted, or no file was picked.
  if (!self || self->isFinished() || paths.isEmpty()) co_return;
  QCoro::Task<DocxLoad> loading = loadDocx(paths.first());
  DocxLoad load = co_await std::move(loading);
  if (!self) co_return;
  std::vector<ImportSection> sections;
  for (const DocxSection& section : load.sections) sections.push_back(ImportSection::fromDocx(section));
  self->applyLoad(std::move(sections), std::move(load.error), std::move(load.bookTitle), std::move(load.findings));
}

QCoro::Task<void> DocxImportDialog::show(QWidget* anchor, state::SharedRef ref) {
  if (!anchor) co_return;
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, new DocxImportDialog(std::move(ref)));
  co_await std::move(shown);
}

}  // namespace qv
