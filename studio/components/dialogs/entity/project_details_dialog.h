#pragma once

// A read-only overview of one project: its books as cards, progress and counts, and the way on to
// adding a book, editing a book and editing the project.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/project.h"
#endif

#include "studio/components/dialogs/overlay_dialog.h"

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class ProjectDetailsDialog : public OverlayDialog {
  Q_OBJECT
 public:
  // What the project card computed for the dialog.
  struct Figures {
    QString genresText;
    QString wordsText;
    double progress = 0;
    std::int64_t chapterCount = 0;
    std::int64_t sceneCount = 0;
  };

  ProjectDetailsDialog(state::Ref& ref, Project project, Figures figures, QWidget* parent = nullptr);
  ~ProjectDetailsDialog() override;
  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref, Project project, Figures figures);

  // "50.0% complete" for 0.5; the share limited to 0..100 with one decimal.
  static QString percentText(double progress);
  // "80k words target" for 80000: thousands rounded half away from zero.
  static QString targetText(std::int64_t targetWordCount);
  // The label of a count: the singular exactly for 1.
  static QString countLabel(std::int64_t count, const QString& singular, const QString& plural);
  // The project's own last change (else its creation) as "MMMM d, yyyy".
  static QString lastEditedText(const Project& project);

  QLabel* statusChip() const { return m_status; }
  QLabel* lastEditedLabel() const { return m_lastEdited; }
  QProgressBar* progressBar() const { return m_bar; }
  QLabel* percentLabel() const { return m_percent; }
  QPushButton* addBookButton() const { return m_addBook; }
  QPushButton* editProjectButton() const { return m_editProject; }
  QPushButton* closeFooterButton() const { return m_closeFooter; }
  // The books area's current state: "loading", "failed", "empty" or "books".
  QString booksState() const { return m_booksState; }
  // The titles of the book cards in order.
  QStringList bookTitles() const;
  // The texts of the statistics rows, "Books 2" and so on.
  QStringList statRows() const;
  // Opens a book card as a click would.
  void openBook(int index);

  void fitTo(const QSize& window) override;

 private:
  void renderBooks();
  void renderStats();
  QWidget* bookRow(const Book& book, QWidget* parent);

  std::shared_ptr<state::Ref> m_ref;
  Project m_project;
  Figures m_figures;
  std::vector<Book> m_books;
  QString m_booksState;
  QWidget* m_card;
  QVBoxLayout* m_booksColumn;
  QWidget* m_statsBox;
  QLabel* m_status = nullptr;
  QLabel* m_lastEdited;
  QLabel* m_percent;
  QProgressBar* m_bar;
  QPushButton* m_addBook;
  QPushButton* m_editProject;
  QPushButton* m_closeFooter;
  state::ProviderWatcher* m_watcher;
};

}  // namespace qv
