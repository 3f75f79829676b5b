#pragma once

// "Import Word Document": one .docx read and parsed on a worker, its file name proposed as the new
// book's title, then the shared review and import.

#include "studio/import_export/book_import_dialog.h"

namespace qv {

class DocxImportDialog : public BookImportDialog {
  Q_OBJECT
 public:
  explicit DocxImportDialog(state::SharedRef ref, QWidget* parent = nullptr);

  // Opens the dialog over `anchor`'s window; a tap outside does not close it. Completes when it closes.
  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref);

  QPushButton* chooseButton() const { return m_choose; }

 private:
  static QCoro::Task<void> _pick(QPointer<DocxImportDialog> self);

  QPushButton* m_choose;
};

}  // namespace qv
