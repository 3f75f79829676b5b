#pragma once

// StorySource: one story source of a project.

#include "client/protocol/record.h"

namespace qv {

struct Project;
struct StoryBeat;

struct StorySource {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  QString kind;
  QString title;
  QString sourceRefJson;
  QString contentDigest;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<StoryBeat>> beats{};
};

}  // namespace qv

QV_RECORD(qv::StorySource, "StorySource", QV_DEF(id), QV_REQ(projectId), QV_OPT(project), QV_REQ(kind), QV_REQ(title),
          QV_REQ(sourceRefJson), QV_REQ(contentDigest), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(beats));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
