// Where the scene dialog's POV and location pickers get their world nodes: the world-node store's
// search by type and name. A test or another caller can fill the two functions differently without
// touching the dialog.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_type.h"
#endif
#include "platform/state/async_value.h"

namespace qv::state {
class ProviderWatcher;
class Ref;
}  // namespace qv::state

namespace qv::plotting {

struct SceneWorldNodes {
  // The nodes of `type` matching `query` (an empty query matches all), in list order, while loading, as
  // loaded or as failed; watching through `watcher` re-renders the picker when they change.
  std::function<state::AsyncValue<std::vector<WorldNode>>(state::ProviderWatcher& watcher, const Uuid& projectId,
                                                            WorldNodeType type, const QString& query)>
      watch;
  // Makes the lists of `type` (and of `query`) load again from the server or the cache.
  std::function<void(state::Ref& ref, const Uuid& projectId, WorldNodeType type, const QString& query)> refresh;
};

// searchWorldNodesProvider for the lists; a refresh drops the project's node list, the type's list and,
// for a typed query, that search.
SceneWorldNodes defaultSceneWorldNodes();

}  // namespace qv::plotting
