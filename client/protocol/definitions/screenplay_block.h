#pragma once

// ScreenplayBlock: one element of a script.

#include "client/protocol/record.h"

namespace qv {

struct ScreenplayDocument;

struct ScreenplayBlock {
  Uuid id = Uuid::mint();
  Uuid documentId;
  Nested<ScreenplayDocument> document{};
  // Place in script order, counted from 0.
  std::int64_t sortOrder;
  QString elementType;
  QString text;
  std::optional<QString> metadataJson{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

// Numbers a script's blocks for saving: sortOrder follows list order from 0. A block that the last saved
// copy already holds keeps its id and creation time, so review threads anchored to it stay attached; a
// new block, or one repeating an id already used earlier in the list (a split or a paste), gets a fresh
// id and `now`.
std::vector<ScreenplayBlock> numberBlocksForSave(std::vector<ScreenplayBlock> blocks,
                                                 const std::vector<ScreenplayBlock>& saved, Timestamp now);

}  // namespace qv

QV_RECORD(qv::ScreenplayBlock, "ScreenplayBlock", QV_DEF(id), QV_REQ(documentId), QV_OPT(document), QV_REQ(sortOrder),
          QV_REQ(elementType), QV_REQ(text), QV_OPT(metadataJson), QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
