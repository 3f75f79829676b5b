// Copying a plot's own chapters and scenes into a manuscript draft: the two-step picker of a book and
// one of its drafts (or a new, empty draft), and the copy itself.
#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/new_draft_request.h"
#include "client/protocol/definitions/plot_chapter.h"
#endif
#include "platform/state/async_value.h"
#include "platform/state/provider_core.h"
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QPushButton>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qv {
class Client;
struct Theme;
namespace state {
class Ref;
}
}  // namespace qv

namespace qv::plotting {

// A row of the picker: icon, title, optional second line; tinted and checked when chosen.
class SelectableRow : public QPushButton {
  Q_OBJECT
 public:
  SelectableRow(const Theme& theme, bool selected, const QString& icon, const QString& title,
                const std::optional<QString>& subtitle, QWidget* parent = nullptr);
  QString title() const { return m_title; }
  std::optional<QString> subtitle() const { return m_subtitle; }
  bool isChosen() const { return m_selected; }

 private:
  bool m_selected;
  QString m_title;
  std::optional<QString> m_subtitle;
};

// Step 0 picks a book of the project, step 1 one of its drafts or "New Draft…" with a name. Answers
// the draft to copy into (a new one is created empty), or nothing when cancelled or dismissed.
class CopyPlotToBookDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  CopyPlotToBookDialog(state::Ref& ref, Uuid projectId, std::shared_ptr<std::optional<Draft>> result,
                       QWidget* parent = nullptr);
  ~CopyPlotToBookDialog() override;
  static QCoro::Task<std::optional<Draft>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId);

  int step() const { return m_step; }
  std::optional<Book> selectedBook() const { return m_selectedBook; }
  std::optional<Draft> selectedDraft() const { return m_selectedDraft; }
  bool createNew() const { return m_createNew; }
  bool isBusy() const { return m_busy; }
  bool canConfirm() const;

  // The rows of the step shown, in order ("New Draft…" first in step 1).
  std::vector<SelectableRow*> rows() const;
  // The step's message ("No books found in this project.", a load error), empty when it lists rows.
  QString bodyMessage() const;
  QLineEdit* nameField() const { return m_name; }  // step 1 with "New Draft…" only
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* nextButton() const { return m_next; }
  QPushButton* backButton() const { return m_back; }
  QPushButton* copyButton() const { return m_copy; }

  void chooseBook(const Book& book);
  void chooseDraft(const Draft& draft);
  void chooseNewDraft();
  void goNext();
  void goBack();
  void confirm();

 private:
  void render();
  void renderButtons();
  void watchDrafts();
  static QCoro::Task<void> _createDraft(QPointer<CopyPlotToBookDialog> self, std::shared_ptr<state::Ref> ref,
                                        NewDraftRequest request);

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_projectId;
  std::shared_ptr<std::optional<Draft>> m_result;
  int m_step = 0;
  std::optional<Book> m_selectedBook;
  std::optional<Draft> m_selectedDraft;
  bool m_createNew = false;
  QString m_draftName;
  bool m_busy = false;

  state::AsyncValue<std::vector<Book>> m_books;
  state::AsyncValue<std::vector<Draft>> m_drafts;
  state::Subscription m_booksWatch;
  state::Subscription m_draftsWatch;

  QWidget* m_body = nullptr;
  QLabel* m_message = nullptr;
  QLineEdit* m_name = nullptr;
  std::vector<SelectableRow*> m_rows;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_next = nullptr;
  QPushButton* m_back = nullptr;
  QPushButton* m_copy = nullptr;
  QWidget* m_copySpinner = nullptr;
};

// What a copy did: the chapters created, and the error that stopped it.
struct CopyOutcome {
  int chaptersCreated = 0;
  std::optional<QString> error;
};

// Creates one chapter (without a first scene) per plot chapter in the given order, each followed by
// its scenes in ascending sortOrder with their titles and notes, one call after the other. Only when
// every create succeeded are the chapters in `replacing` deleted, so a failure midway never loses
// the draft's chapters. Nothing is rolled back after a failure.
QCoro::Task<CopyOutcome> copyPlotChapters(std::shared_ptr<state::Ref> ref, Client& client,
                                          std::vector<PlotChapter> plotChapters, Draft draft,
                                          std::vector<Chapter> replacing);

}  // namespace qv::plotting
