#pragma once

// The matter-page dialog's writes, served by the manuscript stores.

#include "platform/state/provider.h"

namespace qv {

state::Override frontMatterWritesOverride();

}  // namespace qv
