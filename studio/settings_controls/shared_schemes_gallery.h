#pragma once

// The gallery of colour schemes other authors shared: searched by name on the server, each shown in
// a small preview with a button that saves a copy among the author's own schemes.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/custom_color_scheme.h"
#endif
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <qcoro/qcorotask.h>

#include <set>

class QStackedWidget;

namespace qv {

class SharedSchemesGallery : public QuorvantaDialog {
  Q_OBJECT
 public:
  // Completes when the gallery closes.
  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref);

  explicit SharedSchemesGallery(state::SharedRef ref);

  QLineEdit* searchField() const { return m_search; }
  QPushButton* searchButton() const { return m_searchButton; }
  // The cards shown, in the server's order; each holds its "Save a copy" button.
  std::vector<QWidget*> cards() const;
  QPushButton* copyButton(const Uuid& schemeId) const;
  bool isSaving(const Uuid& schemeId) const { return m_saving.count(schemeId.toString()) > 0; }
  // Starts a search with the field's text (blank: every shared scheme).
  void search();
  void saveCopy(const CustomColorScheme& scheme);

 private:
  static QCoro::Task<void> runSearch(QPointer<SharedSchemesGallery> self, state::SharedRef ref,
                                     std::optional<QString> query, int generation);
  static QCoro::Task<void> runCopy(QPointer<SharedSchemesGallery> self, state::SharedRef ref, CustomColorScheme scheme);
  void showResults(const std::vector<CustomColorScheme>& schemes);
  void showMessage(const QString& text, bool muted);
  void refreshCopyButton(const QString& schemeId);

  state::SharedRef m_ref;
  QLineEdit* m_search;
  QPushButton* m_searchButton;
  QStackedWidget* m_area;
  QLabel* m_message;
  QWidget* m_grid;
  int m_generation = 0;
  std::set<QString> m_saving;
  std::map<QString, QPushButton*> m_copyButtons;
  std::vector<QWidget*> m_cards;
};

}  // namespace qv
