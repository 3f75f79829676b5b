/*
 * Overrides workspaceTreeBuilderProvider with a builder that makes a new WorkspaceTree on each
 * call, parented to the widget it is given.
 */
#include "studio/project/project_tree_builder.h"

#include "studio/frame/workspace_tabs/workspace_panels.h"
#include "studio/project/workspace_tree.h"

namespace qv {

state::Override workspaceTreeBuilderOverride() {
  return workspaceTreeBuilderProvider.overrideWithValue(
      WorkspaceTreeBuilder([](state::Ref& ref, QWidget* parent) -> QWidget* { return new WorkspaceTree(ref, parent); }));
}

}  // namespace qv
