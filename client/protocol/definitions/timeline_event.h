#pragma once

// TimelineEvent: one event on a timeline.

#include "client/protocol/record.h"

namespace qv {

struct Scene;
struct Timeline;
struct TimelineEventSceneLink;
struct TimelineEventWorldNodeLink;

struct TimelineEvent {
  Uuid id = Uuid::mint();
  Uuid timelineId;
  Nested<Timeline> timeline{};
  std::optional<Uuid> laneId{};
  QString title;
  QString description;
  std::optional<Timestamp> startTimestamp{};
  std::optional<Timestamp> endTimestamp{};
  std::optional<double> startValue{};
  std::optional<double> endValue{};
  // Older form of the start and of a single scene link.
  std::optional<Timestamp> date{};
  std::optional<Uuid> sceneId{};
  Nested<Scene> scene{};
  std::optional<std::vector<TimelineEventSceneLink>> sceneLinks{};
  std::optional<std::vector<TimelineEventWorldNodeLink>> worldNodeLinks{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::TimelineEvent, "TimelineEvent", QV_DEF(id), QV_REQ(timelineId), QV_OPT(timeline), QV_OPT(laneId),
          QV_REQ(title), QV_REQ(description), QV_OPT(startTimestamp), QV_OPT(endTimestamp), QV_OPT(startValue),
          QV_OPT(endValue), QV_OPT(date), QV_OPT(sceneId), QV_OPT(scene), QV_OPT(sceneLinks), QV_OPT(worldNodeLinks),
          QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
