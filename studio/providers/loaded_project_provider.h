#pragma once

#include "client/protocol/definitions/project.h"
#include "platform/state/provider.h"

#include <optional>

namespace qv {

// The author's current project with its manuscript tree, as the project loader holds it; live reload
// and cache warming follow it.
// TODO: becomes the project loader's initialLoadProvider when the loaders land; until then start-up
// or a test supplies it as an override.
extern const state::FutureProvider<std::optional<Project>> loadedProjectProvider;

}  // namespace qv
