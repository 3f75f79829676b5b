#pragma once

// The workspace controller behind workspaceTabOpenerProvider, for the start-up (and tests) to install.

#include "platform/state/provider_core.h"

namespace qv {

state::Override workspaceTabOpenerOverride();

}  // namespace qv
