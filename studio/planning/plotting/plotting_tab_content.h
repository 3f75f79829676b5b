// The plot editor inside plot tabs, whose target is the plot.
#pragma once

#include "studio/frame/workspace_tabs/workspace_tab_content.h"

namespace qv::plotting {

// Adds the builder of plot tabs to `builders`.
void addPlottingTabContent(WorkspaceTabContentBuilders& builders);

}  // namespace qv::plotting
