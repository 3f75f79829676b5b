#pragma once

// The lists below a project that the project tree shows besides the manuscript: world nodes, the five
// kinds of planning items, planning folders and a picture book's spreads (a book's matter pages come
// from the manuscript stores, research boards from their own provider).
// The areas that own these records (world building, the planning tools) give each provider its
// loader; the picture book's spreads load straight from the server.

#include "client/protocol/definitions/mind_map.h"
#include "client/protocol/definitions/note.h"
#include "client/protocol/definitions/picture_book_spread.h"
#include "client/protocol/definitions/planning_folder.h"
#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/world_node.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "studio/providers/manuscript_stores.h"
#include "studio/providers/research_board_provider.h"

#include <optional>
#include <vector>

namespace qv {

using ListOwnerId = std::optional<Uuid>;

// Keyed by the project's id.
// Loaded by the world-building store (world_node_store.cpp): network first, the disk cache behind it.
extern const state::Family<state::FutureProvider<std::vector<WorldNode>>, ListOwnerId> worldNodesProvider;
extern const state::Family<state::FutureProvider<std::vector<MindMap>>, ListOwnerId> mindMapsProvider;
extern const state::Family<state::FutureProvider<std::vector<Timeline>>, ListOwnerId> timelinesProvider;
// Loaded by the plot store (plot_provider.cpp): network first, the disk cache behind it.
extern const state::Family<state::FutureProvider<std::vector<Plot>>, ListOwnerId> plotsProvider;
extern const state::Family<state::FutureProvider<std::vector<Note>>, ListOwnerId> notesProvider;
extern const state::Family<state::FutureProvider<std::vector<PlanningFolder>>, ListOwnerId> planningFoldersProvider;
// Keyed by the picture book's id: its spreads with their pages.
extern const state::Family<state::FutureProvider<std::vector<PictureBookSpread>>, ListOwnerId>
    pictureBookSpreadsProvider;

}  // namespace qv
