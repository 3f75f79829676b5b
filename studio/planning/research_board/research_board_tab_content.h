#pragma once

// Puts the research-board editor into research-board workspace tabs. The tab finds its record in
// the project's board list and hands every reload of the list to the editor.

#include "studio/frame/workspace_tabs/workspace_tab_content.h"
#include "studio/planning/research_board/research_board_editor.h"

namespace qv {

void addResearchBoardTabContent(WorkspaceTabContentBuilders& builders, ResearchBoardEditorHooks hooks = {});

}  // namespace qv
