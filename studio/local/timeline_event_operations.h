#pragma once

// Offline writes of timeline events: building their queue entries and sending them on replay.

#include "client/protocol/definitions/timeline_event.h"
#include "studio/local/operation_entry.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace qv {

class Client;
class Clock;

// A createTimelineEvent or updateTimelineEvent entry: "tempId" (create only: the event's own id),
// "eventJson", "sceneIds", "worldNodeIds". Any other type is an ArgumentError.
OperationEntry timelineEventEntry(const Clock& clock, OpType type, const TimelineEvent& event,
                                  const std::vector<Uuid>& sceneIds, const std::vector<Uuid>& worldNodeIds,
                                  std::optional<QString> userId = std::nullopt);

// The event's own scene first, then the scenes of its links in order, each once.
std::vector<Uuid> timelineEventSceneIds(const TimelineEvent& event);

// The event written and read back without its id, so it gets a fresh one.
TimelineEvent eventWithFreshId(const TimelineEvent& event);

// Sends a queued timeline-event write; a created event goes out with a fresh id, never the cached one.
QCoro::Task<TimelineEvent> replayTimelineEventOperation(Client* client, OperationEntry entry);

}  // namespace qv
