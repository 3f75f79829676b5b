#pragma once

// PictureBookSpread: one spread of a picture book.

#include "client/protocol/record.h"

namespace qv {

struct PictureBookDocument;
struct PictureBookPage;

struct PictureBookSpread {
  Uuid id = Uuid::mint();
  Uuid documentId;
  Nested<PictureBookDocument> document{};
  std::int64_t sortOrder;
  QString layout = QStringLiteral("single");
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<PictureBookPage>> pages{};
};

}  // namespace qv

QV_RECORD(qv::PictureBookSpread, "PictureBookSpread", QV_DEF(id), QV_REQ(documentId), QV_OPT(document),
          QV_REQ(sortOrder), QV_DEF(layout), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(pages));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
