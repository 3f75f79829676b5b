#pragma once

#include "platform/state/notifier.h"

#include <cstdint>

namespace qv {

// The idle time in seconds after which the editors save: stored locally under
// "auto_save_delay_seconds" and mirrored to the author profile, whose value wins when it loads.
class AutoSaveDelayNotifier : public state::Notifier<int> {
 public:
  static constexpr int kDefault = 2;

  int build(state::Ref& ref) override;
  // Clamped to 1..60, stored, then sent to the server (whose failure is ignored).
  QCoro::Task<void> setDelay(int seconds);
  // The profile's value, taken as it is; no server call.
  void syncFromProfile(int seconds);

 private:
  int _loadFromPrefs(state::Ref& ref) const;
  void _store(int seconds);
};

extern const state::NotifierProvider<AutoSaveDelayNotifier> autoSaveDelayProvider;

// The delay an editor arms its timer with: the state kept within 1..60, whatever was stored.
int autoSaveDelaySeconds(state::Ref& ref);

}  // namespace qv
