#pragma once

// ComicBookSpread: one spread of a comic book.

#include "client/protocol/record.h"

namespace qv {

struct ComicBookDocument;
struct ComicBookPage;

struct ComicBookSpread {
  Uuid id = Uuid::mint();
  Uuid documentId;
  Nested<ComicBookDocument> document{};
  std::int64_t sortOrder;
  QString layout = QStringLiteral("single");
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<ComicBookPage>> pages{};
};

}  // namespace qv

QV_RECORD(qv::ComicBookSpread, "ComicBookSpread", QV_DEF(id), QV_REQ(documentId), QV_OPT(document), QV_REQ(sortOrder),
          QV_DEF(layout), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(pages));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
