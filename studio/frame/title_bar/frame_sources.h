#pragma once

// What the title bar and the navigation read that the data layer does not offer yet. Each provider
// gives the documented value from what exists today; start-up or a test may override it, and each
// gives way to the data layer's own provider once that lands.

#include "client/protocol/definitions/project.h"
#include "platform/state/provider.h"

#include <QString>

#include <functional>
#include <vector>

namespace qv {

// The profile's AI switch; false while no profile is loaded.
extern const state::Provider<bool> aiSwitchProvider;

// The writes and session steps the frame starts but does not own.
struct FrameActions {
  // Makes the project the author's current one and reloads what follows it; throws on failure.
  std::function<QCoro::Task<void>(state::Ref&, Project)> setActiveProject;
  // Loads the author profile again (after a profile save, on Refresh).
  std::function<void(state::Ref&)> reloadProfile;
  // Drops the data providers, then signs this device out.
  std::function<QCoro::Task<void>(state::Ref&)> logOut;
  // Rebuilds the open workspace tabs that hold no unsaved edits (the reload button's last step).
  std::function<void(state::Ref&)> reloadCleanTabs;
};
extern const state::Provider<FrameActions> frameActionsProvider;

}  // namespace qv
