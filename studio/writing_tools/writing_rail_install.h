#pragma once

// Puts the writing-tools rail beside the workspace's scene and chapter tabs.

#include "platform/state/provider_core.h"

namespace qv {

// The override of writingRailBuilderProvider that builds WritingRightToolbar.
state::Override writingRailBuilderOverride();

}  // namespace qv
