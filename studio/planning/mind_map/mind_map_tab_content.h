#pragma once

// Puts the mind-map editor into mind-map workspace tabs. The tab finds its record in the project's
// mind-map list and hands every reload of the list to the editor.

#include "studio/frame/workspace_tabs/workspace_tab_content.h"
#include "studio/planning/mind_map/mind_map_editor.h"

namespace qv {

void addMindMapTabContent(WorkspaceTabContentBuilders& builders, MindMapEditorHooks hooks);

}  // namespace qv
