#pragma once

// Timeline: one timeline of a project.
// Enumeration members keep their order: choosers and labels go by position.

#include "client/protocol/record.h"

namespace qv {

struct Project;
struct TimelineEvent;
struct TimelineLane;

enum class TimelineCoordinateMode { timestamp, numeric };

struct Timeline {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  std::optional<Uuid> folderId{};
  QString name;
  std::optional<QString> thumbnailPath{};
  TimelineCoordinateMode coordinateMode = TimelineCoordinateMode::timestamp;
  std::optional<Timestamp> startTimestamp{};
  std::optional<Timestamp> endTimestamp{};
  std::optional<double> startValue{};
  std::optional<double> endValue{};
  std::optional<QString> valuePrefix{};
  std::optional<QString> valueSuffix{};
  // Older form of the bounds, read only to fill missing timestamps.
  std::optional<Timestamp> startDate{};
  std::optional<Timestamp> endDate{};
  std::int64_t delineationsCount;
  std::optional<QString> eraLabel{};
  std::optional<std::vector<TimelineEvent>> events{};
  std::optional<std::vector<TimelineLane>> lanes{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_ENUM(qv::TimelineCoordinateMode, "TimelineCoordinateMode", "timestamp", "numeric");
QV_RECORD(qv::Timeline, "Timeline", QV_DEF(id), QV_REQ(projectId), QV_OPT(project), QV_OPT(folderId), QV_REQ(name),
          QV_OPT(thumbnailPath), QV_DEF(coordinateMode), QV_OPT(startTimestamp), QV_OPT(endTimestamp),
          QV_OPT(startValue), QV_OPT(endValue), QV_OPT(valuePrefix), QV_OPT(valueSuffix), QV_OPT(startDate),
          QV_OPT(endDate), QV_REQ(delineationsCount), QV_OPT(eraLabel), QV_OPT(events), QV_OPT(lanes),
          QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
