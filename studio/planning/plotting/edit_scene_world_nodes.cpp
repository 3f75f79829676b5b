#include "studio/planning/plotting/edit_scene_world_nodes.h"

#include "platform/state/provider_watcher.h"
#include "studio/providers/project_tree_lists.h"

namespace qv::plotting {

std::vector<WorldNode> matchingWorldNodes(const std::vector<WorldNode>& nodes, WorldNodeType type,
                                          const QString& query) {
  const QString needle = query.trimmed();
  std::vector<WorldNode> result;
  for (const WorldNode& node : nodes) {
    if (node.type != type) continue;
    if (!needle.isEmpty() && !node.name.contains(needle, Qt::CaseInsensitive)) continue;
    result.push_back(node);
  }
  return result;
}

SceneWorldNodes defaultSceneWorldNodes() {
  SceneWorldNodes nodes;
  nodes.watch = [](state::ProviderWatcher& watcher, const Uuid& projectId, WorldNodeType type, const QString& query) {
    const auto& all = watcher.watch(worldNodesProvider(ListOwnerId(projectId)));
    state::AsyncValue<std::vector<WorldNode>> shown;
    shown.phase = all.phase;
    shown.error = all.error;
    if (all.value) shown.value = matchingWorldNodes(*all.value, type, query);
    return shown;
  };
  nodes.refresh = [](state::Ref& ref, const Uuid& projectId, WorldNodeType, const QString&) {
    ref.invalidate(worldNodesProvider(ListOwnerId(projectId)));
  };
  return nodes;
}

}  // namespace qv::plotting
