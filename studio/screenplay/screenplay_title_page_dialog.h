#pragma once

#include "export/screenplay/screenplay_title_page_data.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;

namespace qv {

// "Title page": five single-line fields. Save closes with the five texts trimmed (an emptied field
// gives an empty text, not none); Cancel, the close button, a tap outside and Escape give nothing.
// Writes nothing: the caller stores the result.
class ScreenplayTitlePageDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  ScreenplayTitlePageDialog(const Theme& theme, const ScreenplayTitlePageData& initial, QWidget* parent = nullptr);

  static QCoro::Task<std::optional<ScreenplayTitlePageData>> show(Theme theme, QWidget* anchor,
                                                                        ScreenplayTitlePageData initial);

  // The fields in table order, named "title-page-title", "title-page-credit", "title-page-contact",
  // "title-page-date" and "title-page-revision".
  QLineEdit* field(const QString& objectName) const;
  // The value Save returns.
  ScreenplayTitlePageData edited() const;
  // Closes with edited().
  void save();

 private:
  QLineEdit* m_title;
  QLineEdit* m_credit;
  QLineEdit* m_contact;
  QLineEdit* m_draftDate;
  QLineEdit* m_revisionLabel;
  std::vector<std::pair<QString, QString>> m_otherFields;
  std::optional<QString> m_authors;
};

}  // namespace qv
