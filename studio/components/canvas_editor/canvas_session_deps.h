#pragma once

// What every canvas editor (mind maps, research boards) gives its session alike: saves through
// `update` while the studio still runs, on the lane of `document` that every tab of the record shares,
// the auto-save switch and the delay from the settings, snack bars on the editor or, once its tab has
// gone, on the window, and `changed` as the redraw. The thumbnail and anything else of the kind's own
// the editor adds itself.

#include "platform/core/errors.h"
#include "platform/state/ref.h"
#include "studio/components/canvas_editor/canvas_save_controls.h"
#include "studio/components/editor_session/save_lane.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/auto_save_delay_notifier.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/stored_switch.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace qv {

// `update(ref, record)` sends one record; `parent` is the editor's parent when it was made, whose
// window outlives the tab.
template <class Deps, class Update>
void fillCanvasSessionDeps(Deps& deps, state::Ref& ref, const QString& document,
                           const state::NotifierProvider<StoredSwitchNotifier>& autoSaveSwitch, Update update,
                           QWidget* editor, QWidget* parent, std::function<void()> changed) {
  deps.clock = ref.read(clockProvider);
  deps.lane = SaveLane::of(ref, document);
  const std::weak_ptr<state::Ref> weakRef = ref.shared_from_this();
  deps.update = [weakRef, update = std::move(update)](auto record) {
    auto ref = weakRef.lock();
    if (!ref) throw Error(QStringLiteral("The studio is closing"));
    return update(*ref, std::move(record));
  };
  deps.autoSaveEnabled = [weakRef, provider = &autoSaveSwitch] {
    auto ref = weakRef.lock();
    return ref && ref->read(*provider);
  };
  deps.delaySeconds = [weakRef] {
    auto ref = weakRef.lock();
    return ref ? std::clamp(ref->read(autoSaveDelayProvider), 1, 60) : AutoSaveDelayNotifier::kDefault;
  };
  QPointer<QWidget> window = parent ? parent->window() : nullptr;
  QPointer<QWidget> self(editor);
  deps.notify = [self, window](const QString& text) {
    QWidget* anchor = self ? self.data() : window.data();
    if (anchor) SnackBarHost::showMessage(anchor, text);
  };
  deps.changed = std::move(changed);
}

// The save controls of a canvas editor over its session: the switch stores the auto-save setting and,
// once on, starts the delay for unsaved changes; the button saves with a confirmation. `session` is
// the editor's member, read at each click.
template <class Session>
CanvasSaveControls createCanvasSaveControls(QWidget* toolbar, const CanvasSaveControls::Names& names, state::Ref& ref,
                                            const state::NotifierProvider<StoredSwitchNotifier>& autoSaveSwitch,
                                            const std::shared_ptr<Session>& session, std::function<void()> refresh) {
  const std::weak_ptr<state::Ref> weakRef = ref.shared_from_this();
  return CanvasSaveControls::create(
      toolbar, names,
      [weakRef, provider = &autoSaveSwitch, &session, refresh](bool on) {
        if (auto ref = weakRef.lock()) ref->notifier(*provider).setEnabled(on);
        if (on && session->unsaved()) session->startAutosaveTimer();
        if (refresh) refresh();
      },
      [&session] { session->save(true); });
}

}  // namespace qv
