#pragma once

// StyleBible: the visual reference of one art style.

#include "client/protocol/record.h"

namespace qv {

struct Project;

struct StyleBible {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  QString name;
  std::optional<QString> notes{};
  std::optional<QString> artStyle{};
  std::optional<QString> mood{};
  std::optional<QString> paletteColors{};
  std::optional<QString> referenceAssetIds{};
  std::optional<QString> promptFragments{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::StyleBible, "StyleBible", QV_DEF(id), QV_REQ(projectId), QV_OPT(project), QV_REQ(name), QV_OPT(notes),
          QV_OPT(artStyle), QV_OPT(mood), QV_OPT(paletteColors), QV_OPT(referenceAssetIds), QV_OPT(promptFragments),
          QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
