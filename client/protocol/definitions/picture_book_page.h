#pragma once

// PictureBookPage: one page of a spread.

#include "client/protocol/record.h"

namespace qv {

struct PictureBookPageElement;
struct PictureBookSpread;

struct PictureBookPage {
  Uuid id = Uuid::mint();
  Uuid spreadId;
  Nested<PictureBookSpread> spread{};
  std::int64_t sortOrder;
  QString backgroundColor = QStringLiteral("#FFFFFF");
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<PictureBookPageElement>> elements{};
};

}  // namespace qv

QV_RECORD(qv::PictureBookPage, "PictureBookPage", QV_DEF(id), QV_REQ(spreadId), QV_OPT(spread), QV_REQ(sortOrder),
          QV_DEF(backgroundColor), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(elements));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
