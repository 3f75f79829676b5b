#pragma once

// The writing panels that work on the manuscript editor beside the rail: comments, tracked changes,
// manuscript search, spelling, AI assist, reading aloud, copy for blog and the style check. Start-up adds them
// to the rail's panel builders.

#include "studio/writing_panels/writing_tool_sources.h"

namespace qv {

void contributeManuscriptWritingPanels(WritingPanelBuilders& builders);

}  // namespace qv
