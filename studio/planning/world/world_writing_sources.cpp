/*
 * Sets the characterNodes source to a function that reads the project's characters through the
 * caller's own watcher, so that watcher follows later changes.
 */
#include "studio/planning/world/world_writing_sources.h"

#include "platform/state/provider_watcher.h"
#include "studio/providers/world_node_store.h"
#include "studio/writing_panels/writing_tool_sources.h"

#include <qcoro/qcorotask.h>

namespace qv {

void contributeWorldSources(WritingToolSources& sources) {
  sources.characterNodes = [](state::ProviderWatcher& watcher, const Uuid& projectId) {
    return watcher.watch(characterNodesProvider(projectId));
  };
}

}  // namespace qv
