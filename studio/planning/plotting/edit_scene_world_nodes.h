// Where the scene dialog's POV and location pickers get their world nodes. The default reads the
// project's whole world-node list and filters it here; a search provider can take its place by
// filling the two functions differently, without touching the dialog.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/all_records.h"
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

// Over worldNodesProvider: nodes of the type whose name holds the query, case-insensitively.
SceneWorldNodes defaultSceneWorldNodes();

// The name filter of the default, on its own.
std::vector<WorldNode> matchingWorldNodes(const std::vector<WorldNode>& nodes, WorldNodeType type,
                                          const QString& query);

}  // namespace qv::plotting
