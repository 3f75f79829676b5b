#pragma once

// The research boards of a project: from the server when it answers, else the list last stored in
// the disk cache.

#include "client/protocol/definitions/research_board.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <optional>
#include <vector>

namespace qv {

// Keyed by the project's id; no project gives an empty list without a call.
extern const state::Family<state::FutureProvider<std::vector<ResearchBoard>>, std::optional<Uuid>>
    researchBoardsProvider;

}  // namespace qv
