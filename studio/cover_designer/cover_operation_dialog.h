#pragma once

// The wait around one step of a cover flow (preparing, rendering, saving): the step's title and
// "Working…" while it runs; when it fails, what went wrong with "Back to designer" and "Retry". Only
// its buttons close it.

#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/theme/theme.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace qv {

class BusyRing;

class CoverOperationDialog : public QuorvantaDialog {
  Q_OBJECT

 public:
  using Operation = std::function<QCoro::Task<void>()>;

  CoverOperationDialog(const Theme& theme, const QString& title, Operation operation, QWidget* parent = nullptr);

  // True once the operation has completed; false when the author went back after a failure or the
  // window went away.
  static QCoro::Task<bool> run(QWidget* anchor, Theme theme, QString title, Operation operation);

  QLabel* status() const { return m_status; }
  BusyRing* spinner() const { return m_spinner; }
  QPushButton* backButton() const { return m_back; }
  QPushButton* retryButton() const { return m_retry; }

 private:
  void start();
  void fitToContent();
  QCoro::Task<void> attempt();

  Operation m_operation;
  BusyRing* m_spinner = nullptr;
  QLabel* m_status = nullptr;
  QPushButton* m_back = nullptr;
  QPushButton* m_retry = nullptr;
};

namespace cover_operation_dialog {
template <class T>
QCoro::Task<void> keepResult(std::function<QCoro::Task<T>()> operation, std::shared_ptr<std::optional<T>> into) {
  QCoro::Task<T> running = operation();
  *into = co_await std::move(running);
}
}  // namespace cover_operation_dialog

// Runs `operation` behind the dialog titled `title` over `anchor`'s window: its result once a run
// succeeds (after as many retries as the author asks for), none when the author went back after a
// failure or the window went away.
template <class T>
QCoro::Task<std::optional<T>> awaitCoverOperation(QWidget* anchor, Theme theme, QString title,
                                                  std::function<QCoro::Task<T>()> operation) {
  auto result = std::make_shared<std::optional<T>>();
  CoverOperationDialog::Operation run = [operation = std::move(operation), result] {
    return cover_operation_dialog::keepResult<T>(operation, result);
  };
  QCoro::Task<bool> shown = CoverOperationDialog::run(anchor, theme, std::move(title), std::move(run));
  if (!co_await std::move(shown)) co_return std::nullopt;
  co_return std::move(*result);
}

}  // namespace qv
