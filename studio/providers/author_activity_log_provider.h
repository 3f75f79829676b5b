#pragma once

#include "client/protocol/definitions/activity_log.h"
#include "platform/state/provider.h"

#include <vector>

namespace qv {

// The author's activity feed. Every fired application event invalidates it.
extern const state::FutureProvider<std::vector<ActivityLog>> authorActivityLogProvider;

}  // namespace qv
