#pragma once

// Puts the timeline editor into timeline workspace tabs. The tab finds its record in the project's
// timeline list and hands every reload of the list to the editor.

#include "studio/frame/workspace_tabs/workspace_tab_content.h"

namespace qv {

void addTimelineTabContent(WorkspaceTabContentBuilders& builders);

}  // namespace qv
