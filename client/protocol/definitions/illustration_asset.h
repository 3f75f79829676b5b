#pragma once

// IllustrationAsset: one image of a project.

#include "client/protocol/record.h"

namespace qv {

struct IllustrationProvenance;
struct Project;

struct IllustrationAsset {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  QString storagePath;
  QString originalFileName;
  QString mimeType;
  std::int64_t byteSize;
  std::int64_t pixelWidth;
  std::int64_t pixelHeight;
  std::optional<QString> altText{};
  std::optional<QString> status{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  Nested<IllustrationProvenance> provenance{};
};

}  // namespace qv

QV_RECORD(qv::IllustrationAsset, "IllustrationAsset", QV_DEF(id), QV_REQ(projectId), QV_OPT(project),
          QV_REQ(storagePath), QV_REQ(originalFileName), QV_REQ(mimeType), QV_REQ(byteSize), QV_REQ(pixelWidth),
          QV_REQ(pixelHeight), QV_OPT(altText), QV_OPT(status), QV_REQ(createdAt), QV_OPT(updatedAt),
          QV_OPT(provenance));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
