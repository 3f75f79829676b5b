#pragma once

// What the rail shows of each writing tool: its title, icon and stored index, the identity of its
// panel content, and the text of a badge.

#include "platform/core/uuid.h"
#include "studio/frame/workspace_tabs/writing_tool_requests.h"
#include "studio/theme/material_icons.h"

#include <QString>

#include <optional>

namespace qv {

inline constexpr int kWritingToolCount = 16;

// The stored index of a tool (its place in the rail's order; "toolbar_active_tool" keeps it).
int writingToolIndex(WritingTool tool);
// The tool of a stored index; none outside 0 to 15.
std::optional<WritingTool> writingToolAt(int index);

// Panel header and rail tooltip: "Goals & Insights", "Quest Tracker", ...
QString writingToolTitle(WritingTool tool);
// A short name for object names: "goals", "questTracker", ...
QString writingToolName(WritingTool tool);

struct WritingToolIcon {
  QString name;
  IconStyle style = IconStyle::round;
};
WritingToolIcon writingToolIcon(WritingTool tool);

// The identity of the tool's panel content: a new identity builds a fresh panel. Tools that work on
// one scene append the scene id ("null" without a scene).
QString writingToolPanelIdentity(WritingTool tool, const std::optional<Uuid>& sceneId);

bool isAiWritingTool(WritingTool tool);

// The text of a rail badge: nothing below 1, the digits up to 99, "99+" from 100.
QString railBadgeText(int count);

}  // namespace qv
