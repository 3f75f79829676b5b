#pragma once

// "Formatting Theme — <book>": the author's themes as a choice for one book, with the way to a new
// theme, to the shared gallery and to editing or deleting a theme.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_format.h"
#endif

#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QPointer>

#include <optional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
}

class BookFormatDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  BookFormatDialog(state::Ref& ref, Book book, QWidget* parent = nullptr);

  // Shows the dialog for `book` over `anchor`'s window; completes when it closes.
  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref, Book book);

  // The theme chosen; none for the built-in default.
  const std::optional<Uuid>& selection() const { return m_selected; }
  bool isSaving() const { return m_saving; }
  QRadioButton* defaultRow() const { return m_defaultRow; }
  // The row of a theme, by its id; null when it is not listed.
  QRadioButton* rowOf(const Uuid& formatId) const;
  QLabel* emptyHint() const { return m_hint; }
  QPushButton* assignButton() const { return m_assign; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* newThemeButton() const { return m_newTheme; }
  QPushButton* browseButton() const { return m_browse; }

  void _assign();
  void _delete(const BookFormat& format);
  void _edit(const BookFormat& format);

 private:
  struct Parts;
  BookFormatDialog(state::Ref& ref, Book book, Parts parts, QWidget* parent);
  static QCoro::Task<void> runAssign(QPointer<BookFormatDialog> self, state::SharedRef ref, Uuid bookId,
                                     std::optional<Uuid> formatId);
  static QCoro::Task<void> runDelete(QPointer<BookFormatDialog> self, state::SharedRef ref, BookFormat format);
  void renderRows();
  void render();

  std::shared_ptr<state::Ref> m_ref;
  Book m_book;
  std::optional<Uuid> m_selected;
  bool m_saving = false;
  state::ProviderWatcher* m_watcher;
  QButtonGroup* m_group;
  QWidget* m_rows;
  QVBoxLayout* m_rowsLayout;
  QRadioButton* m_defaultRow = nullptr;
  QLabel* m_hint = nullptr;
  QPushButton* m_assign;
  QPushButton* m_cancel;
  QPushButton* m_newTheme;
  QPushButton* m_browse;
};

}  // namespace qv
