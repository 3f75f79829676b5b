#pragma once

#include "platform/core/uuid.h"
#include "studio/local/operation_entry.h"

#include <qcoro/qcorotask.h>

#include <vector>

namespace qv {

class Client;
struct TimelineEvent;

// The event's own scene first, then the scenes of its links, each once.
std::vector<Uuid> timelineEventSceneIds(const TimelineEvent& event);

// Sends a queued timeline-event create (under a fresh id) or update. Throws ArgumentError for any
// other kind.
QCoro::Task<TimelineEvent> replayTimelineEventOperation(Client* client, OperationEntry entry);

}  // namespace qv
