// Showing an overlay dialog and waiting for it to close: here rather than with the dialog, because
// the dialog host it is pushed on knows the dialog (a dialog never needs its host).

#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/overlay_dialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <utility>

namespace qv {

namespace show_overlay_dialog {
namespace {

// How a shown dialog ended, kept apart from the dialog: a dialog destroyed unanswered can still tell
// the code awaiting it (a signal connection made with the dialog as its receiver would be dropped
// together with the dialog, leaving that code waiting for ever).
struct Ending {
  bool done = false;
  std::optional<QVariant> result;
  std::coroutine_handle<> waiting;
};

struct EndingAwaiter {
  std::shared_ptr<Ending> ending;

  bool await_ready() const noexcept { return ending->done; }
  void await_suspend(std::coroutine_handle<> handle) { ending->waiting = handle; }
  std::optional<QVariant> await_resume() const { return ending->result; }
  ~EndingAwaiter() { ending->waiting = {}; }
};

}  // namespace
}  // namespace show_overlay_dialog

QCoro::Task<std::optional<QVariant>> showOverlayDialog(QWidget* anchor, OverlayDialog* dialog) {
  using show_overlay_dialog::Ending;
  auto ending = std::make_shared<Ending>();
  // Received by the application rather than the dialog, so the dialog's destructor's signal still
  // arrives (that signal skips the dialog's own receivers); the connection goes with the dialog. The
  // waiting code goes on from the event loop, as it would after a queued signal.
  QObject::connect(dialog, &OverlayDialog::finished, QCoreApplication::instance(), [ending](const std::optional<QVariant>& result) {
    if (ending->done) return;
    ending->done = true;
    ending->result = result;
    QTimer::singleShot(0, QCoreApplication::instance(), [ending] {
      if (std::coroutine_handle<> waiting = std::exchange(ending->waiting, {})) waiting.resume();
    });
  });
  QPointer<OverlayDialog> guard(dialog);
  DialogHost::of(anchor)->push(dialog);
  if (!guard || guard->isFinished()) co_return std::nullopt;
  // A named awaiter: a temporary one inside the co_await would be destroyed twice by this compiler.
  show_overlay_dialog::EndingAwaiter awaiter{ending};
  const std::optional<QVariant> result = co_await awaiter;
  co_return result;
}

}  // namespace qv
