#pragma once

// The frame the dialogs that name a canvas record share (a new mind map or research board, renaming
// either): a name field with its error line over what the kind adds, then Cancel and the primary
// action. The action trims the name, refuses a blank one with "Please enter a name", holds the
// dialog still while the save runs, and keeps it open with a snack bar when the save fails. A rename
// to the same name closes with false without writing.

#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

class CanvasNameDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  struct Texts {
    QString title{};        // the dialog's title
    QString primary{};      // the primary action's label
    int width = 450;
    QString fieldLabel{};   // the name field's label and hint
    QString fieldHint{};
    QString fieldName{};    // object names of the field and its error line
    QString errorName{};
    QString action{};       // names the user action ("creating mind map")
    QString errorPrefix{};  // "Error creating …: "
    // Set when renaming, to the record's name: the field starts with it, and Cancel or an unchanged
    // name close with false. Unset when creating: Cancel closes without a result.
    std::function<QString()> currentName{};
  };

  QLineEdit* nameField() const { return m_name; }
  QLabel* errorLabel() const { return m_error; }
  // The primary action, also on Enter in the field.
  QCoro::Task<void> handleSubmit();

 protected:
  CanvasNameDialog(Texts texts, QWidget* parent);

  // Writes the record under `name` (trimmed, not blank); throws on failure. The dialog may be gone
  // once it returns: keep what it must still reach out of `this`.
  virtual QCoro::Task<void> save(QString name) = 0;
  // After a save that succeeded, with the dialog still there; it then closes with true.
  virtual void saved(const QString& name) { Q_UNUSED(name); }

  QVBoxLayout* bodyLayout() const { return m_layout; }
  QPushButton* primaryButton() const { return m_primary; }

 private:
  void setBusy(bool busy);

  Texts m_texts;
  QVBoxLayout* m_layout = nullptr;
  QLineEdit* m_name = nullptr;
  QLabel* m_error = nullptr;
  QPushButton* m_primary = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_busy = false;
};

}  // namespace qv
