#pragma once

// VisualTrait: one visual trait of a character.

#include "client/protocol/record.h"

namespace qv {

struct CharacterSheet;

struct VisualTrait {
  Uuid id = Uuid::mint();
  Uuid characterSheetId;
  Nested<CharacterSheet> characterSheet{};
  QString kind;
  QString key;
  QString value;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::VisualTrait, "VisualTrait", QV_DEF(id), QV_REQ(characterSheetId), QV_OPT(characterSheet), QV_REQ(kind),
          QV_REQ(key), QV_REQ(value), QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
