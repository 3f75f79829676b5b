#pragma once

// "Import Markdown": one file cut at its headings, several files or a folder's files one section
// each, parsed on a worker, then the shared review and import.

#include "studio/import_export/book_import_dialog.h"

namespace qv {

class MarkdownImportDialog : public BookImportDialog {
  Q_OBJECT
 public:
  explicit MarkdownImportDialog(state::SharedRef ref, QWidget* parent = nullptr);

  // Opens the dialog over `anchor`'s window; a tap outside does not close it. Completes when it closes.
  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref);

  QPushButton* singleFileButton() const { return m_single; }
  QPushButton* multipleFilesButton() const { return m_multiple; }
  QPushButton* folderButton() const { return m_folder; }

 private:
  enum class Mode { single, multiple, folder };
  static QCoro::Task<void> _pick(QPointer<MarkdownImportDialog> self, Mode mode);

  QPushButton* m_single;
  QPushButton* m_multiple;
  QPushButton* m_folder;
};

}  // namespace qv
