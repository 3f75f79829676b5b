#pragma once

// The content of each writing tool's panel: the studio's own panels (goals, quests, tags, world
// building, timeline, settings) and, for the others, the builders their features install.

#include "studio/writing_panels/writing_tool_sources.h"

namespace qv {

namespace state {
class Ref;
}

WritingPanel buildWritingToolPanel(state::Ref& ref, WritingTool tool, const WritingPanelInputs& inputs,
                                   QWidget* parent);

}  // namespace qv
