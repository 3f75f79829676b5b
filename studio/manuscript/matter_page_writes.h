#pragma once

// The matter-page dialog's writes and the project tree's deletion of a matter page, served by the
// manuscript stores.

#include "platform/state/provider.h"

namespace qv {

state::Override frontMatterWritesOverride();

// The tree's Delete on a matter page: a page the server did not delete is a failure. The start-up
// calls it once (studio/app's registerStudioFeatures).
void registerMatterPageTreeSteps();

}  // namespace qv
