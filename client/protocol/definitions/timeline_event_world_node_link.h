#pragma once

// TimelineEventWorldNodeLink: ties one event to one world node.

#include "client/protocol/record.h"

namespace qv {

struct TimelineEvent;
struct WorldNode;

struct TimelineEventWorldNodeLink {
  Uuid id = Uuid::mint();
  Uuid eventId;
  Nested<TimelineEvent> event{};
  Uuid worldNodeId;
  Nested<WorldNode> worldNode{};
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::TimelineEventWorldNodeLink, "TimelineEventWorldNodeLink", QV_DEF(id), QV_REQ(eventId), QV_OPT(event),
          QV_REQ(worldNodeId), QV_OPT(worldNode), QV_REQ(createdAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
