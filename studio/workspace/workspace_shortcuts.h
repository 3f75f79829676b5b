#pragma once

// The workspace's keyboard shortcuts as a table from a key press to an action. Mod is Control or
// Meta (either). Whether a shortcut "used" the key only answers the platform; the focused control
// receives every key regardless.

#include "studio/frame/workspace_tabs/writing_tool_requests.h"

#include <Qt>

#include <optional>

namespace qv {

enum class WorkspaceShortcutAction {
  none,
  leaveDistractionFree,
  nextTab,
  previousTab,
  closeActiveTab,
  toggleTree,
  toggleDistractionFree,
  openSearch,
  openTrackChanges,
  openComments,
  jumpToTab,
  toggleToolbar,
  openTool
};

struct WorkspaceShortcut {
  WorkspaceShortcutAction action = WorkspaceShortcutAction::none;
  bool used = false;
  int position = -1;               // jumpToTab: 0 to 8
  std::optional<WritingTool> tool;  // openTool
  bool operator==(const WorkspaceShortcut&) const = default;
};

struct WorkspaceShortcutContext {
  bool distractionFree = false;
  bool manuscriptTab = false;  // the active tab is a scene or chapter tab
};

// `key` and `modifiers` as Qt reports a key press or repeat. Shifted symbols count as their
// unshifted key (Shift+1 arrives as "!"), so Mod+Shift+1 still jumps to the first tab.
WorkspaceShortcut matchWorkspaceShortcut(int key, Qt::KeyboardModifiers modifiers, const WorkspaceShortcutContext& context);

}  // namespace qv
