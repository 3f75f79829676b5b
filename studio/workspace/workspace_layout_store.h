#pragma once

// The per-project layout and section-size stores live with the other shared workspace types, so that
// the project tree can keep its pane sizes.
#include "studio/frame/workspace_tabs/workspace_layout_store.h"
