#pragma once

// TimelineLane: a named, coloured row of a timeline in which events are grouped (a parallel story thread).

#include "client/protocol/record.h"

namespace qv {

struct Timeline;

struct TimelineLane {
  Uuid id = Uuid::mint();
  Uuid timelineId;
  Nested<Timeline> timeline{};
  QString name;
  QString color;
  std::int64_t sortOrder;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::TimelineLane, "TimelineLane", QV_DEF(id), QV_REQ(timelineId), QV_OPT(timeline), QV_REQ(name),
          QV_REQ(color), QV_REQ(sortOrder), QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
