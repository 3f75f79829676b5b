#pragma once

#include "platform/async/task_fwd.h"

#include <QVariant>
#include <QWidget>

#include <optional>

namespace qv {

// A modal dialog drawn inside the window (over a scrim) instead of as a window of its own, so
// waiting for it is a co_await rather than a nested event loop. Closing with a value gives that value
// to the awaiting code; closing without one (the close button, a tap outside when allowed, the
// dialog's destruction) gives nothing.
class OverlayDialog : public QWidget {
  Q_OBJECT
 public:
  explicit OverlayDialog(QWidget* parent = nullptr);
  ~OverlayDialog() override;

  // A tap on the scrim or Escape closes without a result; off for dialogs that must be answered.
  void setDismissible(bool dismissible) { m_dismissible = dismissible; }
  bool isDismissible() const { return m_dismissible; }

  void closeWith(QVariant result);
  void closeWithoutResult();
  bool isFinished() const { return m_finished; }

  // Lays the card out for a window of this size (centred by the host).
  virtual void fitTo(const QSize& window);

 signals:
  void finished(std::optional<QVariant> result);

 private:
  void finish(std::optional<QVariant> result);

  bool m_dismissible = true;
  bool m_finished = false;
};

// Paints the rounded light card a dialog drawn by itself sits on (call from its paintEvent; the dialog
// sets Qt::WA_TranslucentBackground so the corners stay clear).
void paintDialogCard(QWidget* dialog, int radius = 16);

// Shows the dialog over `anchor`'s window (the host takes ownership) and completes when it closes.
QCoro::Task<std::optional<QVariant>> showOverlayDialog(QWidget* anchor, OverlayDialog* dialog);

}  // namespace qv
