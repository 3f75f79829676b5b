#pragma once

// WorkspaceTab lives with the other shared workspace types, so that feature areas can name the tabs
// they open.
#include "studio/frame/workspace_tabs/workspace_tab.h"
