#pragma once

// What a loader needs of the offline write queue: a way to put one operation on it. The queue reads
// the loaders when it replays, so they reach it through this provider rather than its header; the
// queue defines it beside itself (write_queue_notifier.cpp).

#include "platform/state/provider.h"
#include "studio/local/operation_entry.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace qv {

namespace state {
class Ref;
}

// Queues the entry on the write queue of `root` (the container's root scope).
using OfflineEnqueue = std::function<QCoro::Task<void>(state::Ref& root, OperationEntry entry)>;

extern const state::Provider<OfflineEnqueue> offlineEnqueueProvider;

}  // namespace qv
