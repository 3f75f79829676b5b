#pragma once

// The frame shared by the dialogs that create, rename and edit the author's records: a form that is
// checked only when submitted, texts trimmed, one awaited write under a busy flag, the dialog closed
// with its result after success, and "Error <doing>: <error>" in the window's snack bar after a
// failure with everything the author typed kept. Closing the dialog while the write runs does not
// stop the write; the opener then gets no value.

#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QPointer>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

namespace state {
class Ref;
}

// A text field with its label above and its validation message below.
class EntityTextField : public QWidget {
  Q_OBJECT
 public:
  // `rule` gives the message for an unacceptable text, or nothing when the text is fine.
  using Rule = std::function<std::optional<QString>(const QString& text)>;

  EntityTextField(const Theme& theme, const QString& label, const QString& hint, const QIcon& icon,
                  const QString& text = {}, QWidget* parent = nullptr);

  QLineEdit* edit() const { return m_edit; }
  QLabel* errorLabel() const { return m_error; }
  QString text() const;
  QString trimmed() const;
  void setRule(Rule rule) { m_rule = std::move(rule); }
  // Runs the rule and shows its message (or clears it); true when the text passes.
  bool validate();
  void setError(const std::optional<QString>& message);
  std::optional<QString> error() const;

 private:
  QLineEdit* m_edit;
  QLabel* m_error;
  std::optional<QString> m_message;
  Rule m_rule;
};

// A name that holds something other than white space, else `message`.
EntityTextField::Rule requiredText(QString message = QStringLiteral("Please enter a name"));

// A label above a choice, for the dialogs' dropdowns.
QWidget* labelledChoice(const QString& label, QComboBox* choice, QWidget* parent = nullptr);

class EntityDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  // What Cancel closes with: no value (most dialogs) or false.
  enum class CancelResult { none, falseValue };

  EntityDialog(state::Ref& ref, const QString& title, int width = 450, QWidget* parent = nullptr);
  ~EntityDialog() override;

  bool isBusy() const { return m_busy; }
  QPushButton* primaryButton() const { return m_primary; }
  QPushButton* cancelButton() const { return m_cancel; }
  QVBoxLayout* form() const { return m_form; }

  // Starts the submit as the primary button does; nothing while busy.
  void submit();

 protected:
  // The action row: "Cancel", a 12-pixel gap and the primary button. `cancelWhileBusy` keeps Cancel
  // usable during the write; `spinner` puts the ring in place of the primary label while busy.
  void addActions(const QString& primaryLabel, bool cancelWhileBusy, CancelResult cancelResult = CancelResult::none,
                  bool spinner = true);
  // A line of explanation at the top of the form.
  QLabel* addIntro(const QString& text);
  // A text field in the form; `submits` makes Enter in it submit, else Enter moves the focus on.
  EntityTextField* addField(const QString& label, const QString& hint, const QIcon& icon, const QString& text = {},
                            bool submits = true);
  // Widgets that are disabled while busy besides the fields made by addField().
  void disableWhileBusy(QWidget* widget) { m_busyDisabled.push_back(widget); }
  // Fields made by addField() that stay enabled while busy.
  void keepEnabledWhileBusy(QWidget* widget);
  void focusOnOpen(QWidget* widget);

  // Validation of the whole form: every field with a rule shows its message; true when all pass.
  virtual bool validateForm();
  // After a passing validation: starts the write with runWrite(), or closes at once.
  virtual void onSubmit() = 0;
  // The failure report: the snack bar with the failure's text (the prefix and the error's text).
  virtual void reportFailure(const QString& message);
  // Redraws what depends on the busy flag.
  virtual void renderBusy();
  // A failure is reported in the window's snack bar even when the dialog was closed meanwhile.
  void setReportsAfterClose(bool on) { m_reportsAfterClose = on; }
  bool reportsAfterClose() const { return m_reportsAfterClose; }

  // The one write of the submit: busy, await `write` (whose value the dialog closes with), then on a
  // failure the report with `errorPrefix`, and busy cleared, each only while the dialog is open.
  void runWrite(QString errorPrefix, QCoro::Task<QVariant> write);

  // The row holding Cancel and the primary button, for dialogs that add a button at its left end.
  QHBoxLayout* actionRow() const;

  state::Ref& ref() const { return *m_ref; }
  std::shared_ptr<state::Ref> sharedRef() const { return m_ref; }
  bool isOpen() const { return !isFinished(); }

 private:
  EntityDialog(state::Ref& ref, const QString& title, int width, QWidget* parent, QWidget* actions);
  static QCoro::Task<void> _run(QPointer<EntityDialog> self, std::shared_ptr<state::Ref> ref, QString prefix,
                                QCoro::Task<QVariant> write);
  void setBusy(bool busy);

  std::shared_ptr<state::Ref> m_ref;
  QWidget* m_actions;
  QVBoxLayout* m_form;
  QPushButton* m_primary = nullptr;
  QPushButton* m_primaryBusy = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_cancelWhileBusy = true;
  bool m_busy = false;
  bool m_reportsAfterClose = false;
  std::vector<EntityTextField*> m_fields;
  std::vector<QPointer<QWidget>> m_busyDisabled;
  std::vector<QWidget*> m_keptEnabled;
};

// Shows `dialog` over `anchor`'s window and waits for it; nothing when it was dismissed.
QCoro::Task<std::optional<QVariant>> showEntityDialog(QWidget* anchor, EntityDialog* dialog);
// The common reading of a dialog's answer: true, false, or nothing.
std::optional<bool> boolResult(const std::optional<QVariant>& answer);
// Shows the dialog and reads its answer as true, false or nothing.
QCoro::Task<std::optional<bool>> showEntityDialogForBool(QWidget* anchor, EntityDialog* dialog);

// Waits for a write and answers true, for dialogs that close with true.
template <class T>
QCoro::Task<QVariant> closeWithTrue(QCoro::Task<T> write) {
  co_await std::move(write);
  co_return QVariant(true);
}

}  // namespace qv
