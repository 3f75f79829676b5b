/*
 * Supplies the default node source for the pickers: one function watches the store's search, the
 * other invalidates the lists so that they load again.
 */
#include "studio/planning/plotting/edit_scene_world_nodes.h"

#include "platform/state/provider_watcher.h"
#include "studio/providers/world_node_store.h"

#include <qcoro/qcorotask.h>

namespace qv::plotting {

SceneWorldNodes defaultSceneWorldNodes() {
  SceneWorldNodes nodes;
  nodes.watch = [](state::ProviderWatcher& watcher, const Uuid& projectId, WorldNodeType type, const QString& query) {
    return watcher.watch(searchWorldNodesProvider(WorldNodeSearch{projectId, type, query}));
  };
  nodes.refresh = [](state::Ref& ref, const Uuid& projectId, WorldNodeType type, const QString& query) {
    ref.invalidate(worldNodesProvider(ListOwnerId(projectId)));
    ref.invalidate(worldNodesByTypeProvider(WorldNodesOfType{projectId, type}));
    // An empty query skips this and leaves it at the two invalidations above.
    if (!query.isEmpty()) ref.invalidate(searchWorldNodesProvider(WorldNodeSearch{projectId, type, query}));
  };
  return nodes;
}

}  // namespace qv::plotting
