/*
 * Builds two callbacks for a save session to call later; both hold weak references, so one called
 * after its editor or state container has gone falls back instead of touching a freed object.
 */
#include "studio/components/editor_session/editor_session_deps.h"

#include "platform/state/ref.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/auto_save_delay_notifier.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

namespace qv::editor_session {

std::function<int()> settingsDelay(const std::shared_ptr<state::Ref>& ref) {
  return [weakRef = std::weak_ptr<state::Ref>(ref)] {
    auto ref = weakRef.lock();
    return ref ? autoSaveDelaySeconds(*ref) : AutoSaveDelayNotifier::kDefault;
  };
}

std::function<void(const QString&)> snackBarsOn(QWidget* editor, const QString& kind) {
  const QPointer<QWidget> self(editor);
  // Looked up now because a destroyed editor can no longer be asked for its parent; an editor
  // without a parent gets no fallback window.
  const QPointer<QWidget> window = editor && editor->parentWidget() ? editor->parentWidget()->window() : nullptr;
  return [self, window, kind](const QString& message) {
    QWidget* anchor = self ? self.data() : window.data();
    if (anchor) SnackBarHost::showMessage(anchor, message, SnackBarHost::kDefaultDuration, kind);
    else qWarning().noquote() << message;
  };
}

}  // namespace qv::editor_session
