// The screenplay workspace's side panels and title-page dialog, installed over the workspace's seams.
#pragma once

#include "platform/state/provider_core.h"

namespace qv {

// Fills every panel builder and the title-page dialog of screenplayWorkspaceSeamsProvider.
state::Override screenplayPanelSeamsOverride();

}  // namespace qv
