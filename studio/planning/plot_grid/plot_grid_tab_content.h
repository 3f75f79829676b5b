#pragma once

// The plot grid inside plot-grid tabs, whose target is the draft.

#include "studio/frame/workspace_tabs/workspace_tab_content.h"

namespace qv {

// Adds the builder of plot-grid tabs to `builders`.
void addPlotGridTabContent(WorkspaceTabContentBuilders& builders);

}  // namespace qv
