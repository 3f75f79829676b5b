#pragma once

// SceneTag: a tag of a project that scenes can carry.

#include "client/protocol/record.h"

namespace qv {

struct Project;
struct SceneTagLink;

struct SceneTag {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  QString name;
  std::optional<QString> colorHex{};
  std::optional<QString> description{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<SceneTagLink>> sceneLinks{};
};

}  // namespace qv

QV_RECORD(qv::SceneTag, "SceneTag", QV_DEF(id), QV_REQ(projectId), QV_OPT(project), QV_REQ(name), QV_OPT(colorHex),
          QV_OPT(description), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(sceneLinks));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
