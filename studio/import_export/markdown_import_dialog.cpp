/*
 * Offers three ways to pick Markdown and feeds the result to the base dialog's review. The
 * constructor fills the base's pick column and then calls finishPickView. A click starts _pick,
 * which awaits the file picker, then the loader, and finally hands converted sections, error and
 * findings to applyLoad. The dialog may be gone after either wait, so _pick works through a
 * guarded pointer.
 */
#include "studio/import_export/markdown_import_dialog.h"

#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/import_export/import_export_looks.h"
#include "studio/import_export/import_loading.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

MarkdownImportDialog::MarkdownImportDialog(state::SharedRef ref, QWidget* parent)
    : BookImportDialog(std::move(ref), QStringLiteral("Import Markdown"), ImportFormat::markdown, makeActions(), parent) {
  setObjectName(QStringLiteral("markdownImportDialog"));
  // Read through sharedRef() because the ref parameter has already been moved into the base class.
  const Theme& theme = themeOf(sharedRef());
  auto* intro = new QLabel(QStringLiteral("Pick a single .md file, multiple files, or a folder containing .md files."));
  intro->setWordWrap(true);
  intro->setProperty("textRole", QStringLiteral("bodyMedium"));
  pickColumn()->addWidget(intro);
  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addStretch(1);
  m_single = outlinedPickButton(theme, QStringLiteral("insert_drive_file"), QStringLiteral("Single File"), buttons);
  m_single->setObjectName(QStringLiteral("pickMarkdownFile"));
  m_multiple = outlinedPickButton(theme, QStringLiteral("file_copy"), QStringLiteral("Multiple Files"), buttons);
  m_multiple->setObjectName(QStringLiteral("pickMarkdownFiles"));
  m_folder = outlinedPickButton(theme, QStringLiteral("folder_open"), QStringLiteral("Pick Folder"), buttons);
  m_folder->setObjectName(QStringLiteral("pickMarkdownFolder"));
  for (QPushButton* b : {m_single, m_multiple, m_folder}) row->addWidget(b);
  row->addStretch(1);
  pickColumn()->addWidget(buttons);
  finishPickView();
  connect(m_single, &QPushButton::clicked, this, [this] { _pick(this, Mode::single); });
  connect(m_multiple, &QPushButton::clicked, this, [this] { _pick(this, Mode::multiple); });
  connect(m_folder, &QPushButton::clicked, this, [this] { _pick(this, Mode::folder); });
}

// Static, with a QPointer in place of this: the coroutine can outlive the dialog, and the pointer
// turns null when the dialog is destroyed. Check self again after each co_await before using it.
QCoro::Task<void> MarkdownImportDialog::_pick(QPointer<MarkdownImportDialog> self, Mode mode) {
  // This copy of the shared pointer keeps the picker alive while its request is pending, even if
  // the dialog goes away.
  const std::shared_ptr<FilePicker> picker = self->picker();
  MarkdownLoad load;
  if (mode == Mode::folder) {
    QCoro::Task<QString> picking = picker->openFolder(self, QStringLiteral("Select Folder with Markdown Files"));
    const QString folder = co_await std::move(picking);
    // An empty folder name means that nothing was picked, so the pick view stays as it was, with
    // no error shown.
    if (!self || self->isFinished() || folder.isEmpty()) co_return;
    QCoro::Task<MarkdownLoad> loading = loadMarkdownFolder(folder);
    load = co_await std::move(loading);
  } else {
    const bool several = mode == Mode::multiple;
    QCoro::Task<QStringList> picking =
        picker->openPaths(self, several ? QStringLiteral("Select Markdown Files") : QStringLiteral("Select Markdown File"),
                          {QStringLiteral("md")}, several);
    const QStringList paths = co_await std::move(picking);
    if (!self || self->isFinished() || paths.isEmpty()) co_return;
    // Single mode passes on at most one path, whatever the picker returned. Multiple mode with one
    // file picked takes the same one-file route in the loader and is cut at its headings too.
    QCoro::Task<MarkdownLoad> loading = loadMarkdownFiles(several ? paths : paths.mid(0, 1));
    load = co_await std::move(loading);
  }
  if (!self) co_return;
  std::vector<ImportSection> sections;
  for (const ParsedSection& section : load.sections) sections.push_back(ImportSection::fromMarkdown(section));
  // Called for failed loads as well, since load.error carries the message for the pick view.
  self->applyLoad(std::move(sections), std::move(load.error), std::nullopt, std::move(load.findings));
}

QCoro::Task<void> MarkdownImportDialog::show(QWidget* anchor, state::SharedRef ref) {
  // Without an anchor there is no window to cover, so the task completes at once and no dialog is
  // made.
  if (!anchor) co_return;
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, new MarkdownImportDialog(std::move(ref)));
  co_await std::move(shown);
}

}  // namespace qv
