#pragma once

// The wait around one step of a cover flow (preparing, rendering, saving): the step's title and
// "Working…" while it runs; when it fails, what went wrong with "Back to designer" and "Retry". Only
// its buttons close it.

#include "studio/components/dialogs/quorvanta_dialog.h"

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QPushButton;

namespace qv {

class CoverOperationDialog : public QuorvantaDialog {
  Q_OBJECT

 public:
  using Operation = std::function<QCoro::Task<void>()>;

  CoverOperationDialog(const QString& title, Operation operation, QWidget* parent = nullptr);

  // True once the operation has completed; false when the author went back after a failure or the
  // window went away.
  static QCoro::Task<bool> run(QWidget* anchor, QString title, Operation operation);

  QLabel* status() const { return m_status; }
  QPushButton* backButton() const { return m_back; }
  QPushButton* retryButton() const { return m_retry; }

 private:
  void start();
  QCoro::Task<void> attempt();

  Operation m_operation;
  QLabel* m_status = nullptr;
  QPushButton* m_back = nullptr;
  QPushButton* m_retry = nullptr;
};

}  // namespace qv
