#pragma once

// The Word, EPUB and PDF export dialogs: one frame that picks a book of the current project, one of its
// drafts, a publishing target, a formatting theme (for Word the page size; for PDF the output, the
// digital cover, the trim size and the print-book layout) and the matter pages; then loads the draft's
// chapters and scene texts, generates the file off the UI thread and saves it where the author chooses.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/front_matter_page.h"
#endif

#include "export/format/format_enums.h"
#include "platform/state/shared_ref.h"
#include "platform/text/file_name_text.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <set>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv {

class BusyRing;
class CheckRow;
class ImportProgressView;

namespace state {
class ProviderWatcher;
}

enum class PublishingTarget { submission, print, selfPublishing };
QString publishingTargetLabel(PublishingTarget target);
double publishingTargetLineHeight(PublishingTarget target);

class HttpGetService;
struct FormatSpec;

// The picture of a custom scene break, downloaded; none for other breaks and on any failure.
QCoro::Task<std::optional<QByteArray>> sceneBreakOrnament(std::shared_ptr<HttpGetService> http, FormatSpec format);

enum class BookExportKind { docx, epub, pdf };

// What the PDF dialog makes: the manuscript for submissions, or one of the print files.
enum class ProsePdfOutput { standard, interior, cover, package };
QString prosePdfOutputLabel(ProsePdfOutput output);

class BookExportDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  BookExportDialog(state::SharedRef ref, BookExportKind kind, QWidget* parent = nullptr);

  // Opens the dialog over `anchor`'s window; a tap outside does not close it. Completes when it closes.
  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref, BookExportKind kind);

  const std::optional<Book>& book() const { return m_book; }
  const std::optional<Draft>& draft() const { return m_draft; }
  const QString& themeKey() const { return m_themeKey; }
  const std::vector<FrontMatterPage>& pages() const { return m_pages; }
  const std::set<QString>& included() const { return m_included; }
  bool loadingPages() const { return m_loadingPages; }
  bool exporting() const { return m_exporting; }
  ProsePdfOutput output() const { return m_output; }
  bool includeDigitalCover() const { return m_digitalCover; }
  bool printLayout() const { return m_printLayout; }
  TrimSize pageSize() const { return m_pageSize; }

  QComboBox* bookChoice() const { return m_bookChoice; }
  QComboBox* draftChoice() const { return m_draftChoice; }
  QComboBox* targetChoice() const { return m_targetChoice; }
  QComboBox* pageSizeChoice() const { return m_pageSizeChoice; }  // Word: the page size; PDF: the trim size
  QComboBox* outputChoice() const { return m_outputChoice; }      // PDF only, as the rows below
  CheckRow* digitalCoverRow() const { return m_digitalCoverRow; }
  CheckRow* printLayoutRow() const { return m_printLayoutRow; }
  QComboBox* themeChoice() const { return m_themeChoice; }
  QPushButton* exportButton() const { return m_export; }
  QPushButton* cancelButton() const { return m_cancel; }
  ImportProgressView* progressView() const { return m_progress; }
  const std::vector<CheckRow*>& pageRows() const { return m_pageRows; }
  QLabel* emptyPagesLine() const { return m_noPages; }
  QWidget* pageNumberNote() const { return m_note; }  // EPUB only

  // Chooses a book as the author's pick does: draft, theme, pages and included reset together; the
  // book's pages load and the draft is preselected when they arrive.
  void chooseBook(const Book& book);
  void setIncluded(const QString& pageId, bool included);
  void chooseTarget(PublishingTarget target);
  void startExport();

  void fitTo(const QSize& window) override;

 private:
  struct Actions {
    QPushButton* cancel;
    QPushButton* primary;
  };
  static Actions makeActions(BookExportKind kind);
  BookExportDialog(state::SharedRef ref, BookExportKind kind, Actions actions, QWidget* parent);
  void chooseFirstBook();
  void render();
  void renderPages();
  void followThemeTrim();
  void refit();
  static QCoro::Task<void> _loadPages(QPointer<BookExportDialog> self, state::SharedRef ref, Book book);
  static QCoro::Task<void> _export(QPointer<BookExportDialog> self, state::SharedRef ref);

  state::SharedRef m_ref;
  BookExportKind m_kind;
  std::optional<Book> m_book;
  std::optional<Draft> m_draft;
  PublishingTarget m_target = PublishingTarget::submission;
  TrimSize m_pageSize = TrimSize::letter;
  ProsePdfOutput m_output = ProsePdfOutput::standard;
  bool m_digitalCover = false;
  bool m_printLayout = false;
  QString m_themeKey = QStringLiteral("classicFiction");
  std::vector<FrontMatterPage> m_pages;
  std::set<QString> m_included;
  bool m_loadingPages = false;
  bool m_exporting = false;
  std::vector<Book> m_books;  // as the book menu offers them

  QPushButton* m_cancel;
  QPushButton* m_export;
  QWidget* m_form;
  QComboBox* m_bookChoice;
  QComboBox* m_draftChoice;
  QComboBox* m_targetChoice;
  QComboBox* m_pageSizeChoice = nullptr;
  QComboBox* m_outputChoice = nullptr;
  CheckRow* m_digitalCoverRow = nullptr;
  CheckRow* m_printLayoutRow = nullptr;
  QComboBox* m_themeChoice;
  QWidget* m_matter;
  BusyRing* m_pagesRing;
  QLabel* m_noPages;
  QVBoxLayout* m_pageColumn;
  std::vector<CheckRow*> m_pageRows;
  QWidget* m_note = nullptr;
  ImportProgressView* m_progress;
  state::ProviderWatcher* m_watcher;
};

}  // namespace qv
