#pragma once

// The frame the dialogs that name a canvas record share (a new mind map or research board, renaming
// either): a name field with its error line over what the kind adds, then Cancel and the primary
// action. The action trims the name, refuses a blank one with "Please enter a name", holds the
// dialog still while the save runs, and keeps it open with a snack bar when the save fails. A rename
// to the same name closes with false without writing.

#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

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
  CanvasNameDialog(const Theme& theme, Texts texts, QWidget* parent);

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

// The rename of a canvas record: `rename` writes a copy of the record under the new name (the open
// record keeps its stored name until then, so a later save never carries a rename that failed), and
// `onSaved` hears the name once it is stored (the caller guards its own lifetime there).
// Awaits `task`, dropping what it answers.
template <class T>
QCoro::Task<void> awaitDropping(QCoro::Task<T> task) {
  co_await std::move(task);
}

// A card of the grid a new canvas starts from: the preview `makePreview` builds in the card (with
// `previewStretch`) over the starting point's name (one line, answered in `nameLabel` when asked
// for) and description (three smaller lines). Both end in an ellipsis rather than run past the card,
// which is checkable, at least `minWidth` wide and grows to hold them.
QPushButton* canvasStartCard(QWidget* parent, const std::function<QWidget*(QWidget* card)>& makePreview,
                             int previewStretch, const QString& name, const QString& description, int minWidth,
                             QLabel** nameLabel = nullptr);

class CanvasRenameDialog : public CanvasNameDialog {
  Q_OBJECT
 public:
  using Rename = std::function<QCoro::Task<void>(QString name)>;

  // True when the name was changed and saved, false when cancelled or unchanged, nothing when the
  // dialog was dismissed otherwise.
  static QCoro::Task<std::optional<bool>> showRename(QWidget* anchor, CanvasRenameDialog* dialog);

 protected:
  CanvasRenameDialog(const Theme& theme, Texts texts, Rename rename, std::function<void(const QString&)> onSaved,
                     QWidget* parent);

  QCoro::Task<void> save(QString name) override;
  void saved(const QString& name) override;

 private:
  Rename m_rename;
  std::function<void(const QString&)> m_onSaved;
};

// The rename of a copy of `record` through `update(ref, renamed)` (the kind's update action), for a
// CanvasRenameDialog.
template <class RefT, class Record, class Update>
CanvasRenameDialog::Rename renameCopyThrough(RefT& ref, Record record, Update update) {
  return [ref = ref.shared_from_this(), record = std::move(record), update](QString name) -> QCoro::Task<void> {
    Record renamed = record;
    renamed.name = std::move(name);
    return awaitDropping(update(*ref, std::move(renamed)));
  };
}

// Shows a dialog that creates a record; the record it made, or nothing when it was cancelled or
// closed. `created` is the dialog's own slot, shared so it outlives the dialog.
template <class Record>
QCoro::Task<std::optional<Record>> showCreateDialog(QWidget* anchor, CanvasNameDialog* dialog,
                                                    std::shared_ptr<std::optional<Record>> created) {
  auto shown = showOverlayDialog(anchor, dialog);
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  co_return *created;
}

}  // namespace qv
