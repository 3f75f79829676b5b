#pragma once

// CharacterSheet: the visual reference of one character.

#include "client/protocol/record.h"

namespace qv {

struct Project;
struct VisualTrait;

struct CharacterSheet {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  QString name;
  std::optional<QString> notes{};
  std::optional<std::vector<VisualTrait>> traits{};
  std::optional<QString> paletteColors{};
  std::optional<QString> referenceAssetIds{};
  std::optional<QString> promptFragments{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::CharacterSheet, "CharacterSheet", QV_DEF(id), QV_REQ(projectId), QV_OPT(project), QV_REQ(name),
          QV_OPT(notes), QV_OPT(traits), QV_OPT(paletteColors), QV_OPT(referenceAssetIds), QV_OPT(promptFragments),
          QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
