#pragma once

#include "platform/async/task_fwd.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <functional>

namespace qv {

// The question before something is removed: a title, a message and a destructive confirm button
// next to "Cancel". Drawn inside the window and awaited, never a nested event loop. `ask` puts the same
// question with the dialog's ordinary filled button, for a change that can be undone.
class ConfirmDeleteDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  ConfirmDeleteDialog(const Theme& theme, const QString& title, const QString& message,
                      const QString& confirmLabel = QStringLiteral("Delete"), QWidget* parent = nullptr,
                      bool destructive = true);

  QPushButton* confirmButton() const { return m_confirm; }
  QPushButton* cancelButton() const { return m_cancel; }

  // True only when the user pressed the confirm button; Cancel, Escape, a tap outside or the
  // window going away all answer false. The question is drawn in `theme`.
  static QCoro::Task<bool> run(Theme theme, QWidget* anchor, QString title, QString message,
                               QString confirmLabel = QStringLiteral("Delete"));
  static QCoro::Task<bool> ask(Theme theme, QWidget* anchor, QString title, QString message, QString confirmLabel);

  // Asks first, then runs `action` once the question has closed, so a long action runs with no
  // dialog on screen. False without calling it when the answer is no; true after it finished. A
  // failure of the action is not caught here: it reaches the caller, who reports it.
  static QCoro::Task<bool> run(Theme theme, QWidget* anchor, std::function<QCoro::Task<void>()> action,
                               QString title, QString message, QString confirmLabel = QStringLiteral("Delete"));

 private:
  QPushButton* m_confirm = nullptr;
  QPushButton* m_cancel = nullptr;
};

}  // namespace qv
