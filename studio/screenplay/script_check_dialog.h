#pragma once

#include "export/screenplay/script_validation.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

class QLabel;
class QListWidget;

namespace qv {

// The findings of the script check. Closes with the id of the element of the chosen finding, or
// without a result.
class ScriptCheckDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  ScriptCheckDialog(const Theme& theme, std::vector<ScriptValidationIssue> issues, QWidget* parent = nullptr);

  // "Script check passed", "1 script finding", "3 script findings".
  static QString titleFor(std::size_t findings);

  QListWidget* findingList() const { return m_list; }
  QLabel* passedLabel() const { return m_passed; }

 private:
  QListWidget* m_list = nullptr;
  QLabel* m_passed = nullptr;
};

}  // namespace qv
