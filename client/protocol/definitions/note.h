#pragma once

// Note: a note of a project.

#include "client/protocol/record.h"

namespace qv {

struct Project;

struct Note {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  std::optional<Uuid> folderId{};
  QString name;
  std::optional<QString> content{};
  std::optional<QString> thumbnailPath{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::Note, "Note", QV_DEF(id), QV_REQ(projectId), QV_OPT(project), QV_OPT(folderId), QV_REQ(name),
          QV_OPT(content), QV_OPT(thumbnailPath), QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
