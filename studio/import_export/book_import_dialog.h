#pragma once

// The frame the Word and Markdown imports share: the format's pick view, then the review of the
// parsed sections with their kinds and the destination book and draft, then the import with its
// status line. The import itself is BookImport's.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#endif

#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "export/import/import_ops.h"
#include "studio/import_export/book_import.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace qv {

class DialogSectionLabel;
class FilePicker;
class ImportErrorBox;
class ImportFindingsView;
class ImportProgressView;

namespace state {
class ProviderWatcher;
}

class BookImportDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  enum class Phase { pick, configure, importing };

  Phase phase() const { return m_phase; }
  const std::vector<ImportSection>& sections() const { return m_sections; }
  std::optional<QString> error() const { return m_error; }

  // "SECTIONS  ·  2 chapters  3 scenes  1 ignored".
  QString sectionsHeader() const;
  void setKind(std::size_t row, SectionKind kind);

  QPushButton* importButton() const { return m_import; }
  QPushButton* cancelButton() const { return m_cancel; }
  ImportErrorBox* errorBox() const { return m_errorBox; }
  // What the file held that cannot be imported, listed in the review before "Import".
  ImportFindingsView* findingsView() const { return m_findingsView; }
  const ImportFindings& findings() const { return m_findings; }
  ImportProgressView* progressView() const { return m_progress; }
  QComboBox* kindChoice(std::size_t row) const { return m_kindChoices.at(row); }
  QComboBox* bookChoice() const { return m_bookChoice; }
  QComboBox* draftChoice() const { return m_draftChoice; }
  QLineEdit* bookTitleField() const { return m_bookTitle; }
  QLineEdit* draftNameField() const { return m_draftName; }

  void fitTo(const QSize& window) override;

 protected:
  struct Actions {
    QPushButton* cancel;
    QPushButton* import;
  };
  static Actions makeActions();
  BookImportDialog(state::SharedRef ref, QString title, ImportFormat format, Actions actions, QWidget* parent);

  // The column the format's pick view fills; the error box follows what it adds.
  QVBoxLayout* pickColumn() const { return m_pickColumn; }
  void finishPickView();
  state::SharedRef sharedRef() const { return m_ref; }
  std::shared_ptr<FilePicker> picker() const;

  // The outcome of a load, applied only while the dialog is open: the error, or the sections to review
  // (a new book titled `bookTitle` when one is given) with what the file held that cannot come in.
  void applyLoad(std::vector<ImportSection> sections, std::optional<QString> error, std::optional<QString> bookTitle,
                 ImportFindings findings = {});

 private:
  void buildConfigureView();
  void renderBooks();
  void refresh();
  void refit();
  void renderConfigure();
  void chooseBook(int index);
  void chooseDraft(int index);
  void startImport();
  static QCoro::Task<void> _import(QPointer<BookImportDialog> self, state::SharedRef ref, Project project,
                                   ImportFormat format, std::vector<ImportSection> sections,
                                   ImportDestination destination);

  state::SharedRef m_ref;
  ImportFormat m_format;
  Phase m_phase = Phase::pick;
  std::vector<ImportSection> m_sections;
  ImportFindings m_findings;
  std::optional<QString> m_error;
  std::optional<Book> m_book;
  std::optional<Draft> m_draft;
  std::vector<Book> m_books;  // as the menu offers them

  QPushButton* m_cancel;
  QPushButton* m_import;
  QStackedWidget* m_pages;
  QWidget* m_pickView;
  QVBoxLayout* m_pickColumn;
  ImportErrorBox* m_errorBox;
  QWidget* m_configure = nullptr;
  DialogSectionLabel* m_sectionsLabel = nullptr;
  ImportFindingsView* m_findingsView = nullptr;
  std::vector<QComboBox*> m_kindChoices;
  std::vector<QLabel*> m_titles;
  QComboBox* m_bookChoice = nullptr;
  QComboBox* m_draftChoice = nullptr;
  QLineEdit* m_bookTitle = nullptr;
  QLineEdit* m_draftName = nullptr;
  ImportProgressView* m_progress;
  state::ProviderWatcher* m_watcher = nullptr;
};

}  // namespace qv
