#pragma once

// CreativeProgress: the stored progress targets of one document.

#include "client/protocol/definitions/creative_progress_snapshot.h"
#include "client/protocol/record.h"

namespace qv {

struct Project;

struct CreativeProgress {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  CreativeDocumentType documentType;
  Uuid documentId;
  std::optional<std::int64_t> wordTarget{};
  std::optional<std::int64_t> unitTarget{};
  CreativeUnitKind unitKind = CreativeUnitKind::pages;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::CreativeProgress, "CreativeProgress", QV_DEF(id), QV_REQ(projectId), QV_OPT(project),
          QV_REQ(documentType), QV_REQ(documentId), QV_OPT(wordTarget), QV_OPT(unitTarget), QV_DEF(unitKind),
          QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
