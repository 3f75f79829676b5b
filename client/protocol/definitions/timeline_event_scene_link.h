#pragma once

// TimelineEventSceneLink: ties one event to one scene.

#include "client/protocol/record.h"

namespace qv {

struct Scene;
struct TimelineEvent;

struct TimelineEventSceneLink {
  Uuid id = Uuid::mint();
  Uuid eventId;
  Nested<TimelineEvent> event{};
  Uuid sceneId;
  Nested<Scene> scene{};
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::TimelineEventSceneLink, "TimelineEventSceneLink", QV_DEF(id), QV_REQ(eventId), QV_OPT(event),
          QV_REQ(sceneId), QV_OPT(scene), QV_REQ(createdAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
