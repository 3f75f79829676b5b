#pragma once

// ScreenplayBibleEntry: one entry of a project's series bible.

#include "client/protocol/record.h"

namespace qv {

struct Project;

struct ScreenplayBibleEntry {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  QString kind;
  QString name;
  QString body{};
  std::optional<Uuid> episodeOriginId{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::ScreenplayBibleEntry, "ScreenplayBibleEntry", QV_DEF(id), QV_REQ(projectId), QV_OPT(project),
          QV_REQ(kind), QV_REQ(name), QV_DEF(body), QV_OPT(episodeOriginId), QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
