#include "studio/frame/workspace_tabs/workspace_panels.h"

namespace qv {

// The project tree, the writing-tools rail and the shared-book view install their builders at start-up;
// without one the section shows a placeholder.
const state::Provider<WorkspaceTreeBuilder> workspaceTreeBuilderProvider(
    [](state::Ref&) { return WorkspaceTreeBuilder(); }, {.name = QStringLiteral("workspaceTreeBuilderProvider")});

const state::Provider<WritingRailBuilder> writingRailBuilderProvider(
    [](state::Ref&) { return WritingRailBuilder(); }, {.name = QStringLiteral("writingRailBuilderProvider")});

const state::Provider<SharedBookViewBuilder> sharedBookViewBuilderProvider(
    [](state::Ref&) { return SharedBookViewBuilder(); }, {.name = QStringLiteral("sharedBookViewBuilderProvider")});

}  // namespace qv
