#pragma once

// Installs the project tree into the Workspace section's slot for it.

#include "platform/state/provider_core.h"

namespace qv {

state::Override workspaceTreeBuilderOverride();

}  // namespace qv
