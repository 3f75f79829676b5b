#pragma once

// ScreenplaySeason: one season of a series project.

#include "client/protocol/record.h"

namespace qv {

struct Project;
struct ScreenplayEpisode;

struct ScreenplaySeason {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  QString name;
  std::int64_t sortOrder;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<ScreenplayEpisode>> episodes{};
};

}  // namespace qv

QV_RECORD(qv::ScreenplaySeason, "ScreenplaySeason", QV_DEF(id), QV_REQ(projectId), QV_OPT(project), QV_REQ(name),
          QV_REQ(sortOrder), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(episodes));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
