#pragma once

// What the manuscript feature gives the writing-tools rail: a scene's comment count, the scene and
// project tags with their writes, and the snapshots panel.

#include "studio/writing_panels/writing_tool_sources.h"

namespace qv {

void contributeManuscriptSources(WritingToolSources& sources);
void contributeManuscriptPanels(WritingPanelBuilders& builders);

}  // namespace qv
