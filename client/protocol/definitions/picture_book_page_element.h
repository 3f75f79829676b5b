#pragma once

// PictureBookPageElement: one element placed on a page.

#include "client/protocol/record.h"

namespace qv {

struct PictureBookPage;

struct PictureBookPageElement {
  Uuid id = Uuid::mint();
  Uuid pageId;
  Nested<PictureBookPage> page{};
  QString type;
  std::int64_t sortOrder;
  QString geometryJson;
  QString payloadJson;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::PictureBookPageElement, "PictureBookPageElement", QV_DEF(id), QV_REQ(pageId), QV_OPT(page), QV_REQ(type),
          QV_REQ(sortOrder), QV_REQ(geometryJson), QV_REQ(payloadJson), QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
