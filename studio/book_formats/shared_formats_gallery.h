#pragma once

// "Shared Formatting Themes": the themes other authors published, searched by name, each with a
// button that saves a copy into the author's own list.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book_format.h"
#endif

#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QPointer>
#include <QSet>

#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace qv {

// "by <pen name>", or "by Anonymous" without an author or a pen name.
QString sharedFormatByline(const BookFormat& format);
// The body font's label and the trim size, then "drop cap" and "gutter margins" when set, joined by " · ".
QString sharedFormatSummary(const BookFormat& format);

class SharedFormatsGallery : public QuorvantaDialog {
  Q_OBJECT
 public:
  explicit SharedFormatsGallery(state::Ref& ref, QWidget* parent = nullptr);

  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref);

  QLineEdit* searchField() const { return m_search; }
  QPushButton* searchButton() const { return m_searchButton; }
  QStackedWidget* results() const { return m_results; }
  QLabel* resultMessage() const { return m_message; }
  const std::vector<BookFormat>& shown() const { return m_shown; }
  // The "Save a copy" button of a listed theme; null when it is not listed.
  QPushButton* saveButtonOf(const Uuid& formatId) const;
  bool isSaving(const Uuid& formatId) const { return m_saving.contains(formatId.toString()); }
  bool isSearching() const;

  // Searches with the field's text trimmed; blank text asks for every published theme.
  void _search();
  void _saveCopy(const BookFormat& format);

 private:
  static QCoro::Task<void> runSearch(QPointer<SharedFormatsGallery> self, state::SharedRef ref, int generation,
                                     std::optional<QString> query);
  static QCoro::Task<void> runSaveCopy(QPointer<SharedFormatsGallery> self, state::SharedRef ref, BookFormat format);
  void renderTiles();

  std::shared_ptr<state::Ref> m_ref;
  QLineEdit* m_search;
  QPushButton* m_searchButton;
  QStackedWidget* m_results;
  QLabel* m_message;
  QWidget* m_grid;
  QGridLayout* m_gridLayout;
  std::vector<BookFormat> m_shown;
  QSet<QString> m_saving;
  int m_generation = 0;
};

}  // namespace qv
