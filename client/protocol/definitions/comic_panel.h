#pragma once

// ComicPanel: one panel on a page.

#include "client/protocol/record.h"

namespace qv {

struct ComicBookPage;
struct ComicElement;

struct ComicPanel {
  Uuid id = Uuid::mint();
  Uuid pageId;
  Nested<ComicBookPage> page{};
  std::int64_t sortOrder;
  std::int64_t readingOrder;
  QString geometryJson;
  QString styleJson;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<ComicElement>> elements{};
};

}  // namespace qv

QV_RECORD(qv::ComicPanel, "ComicPanel", QV_DEF(id), QV_REQ(pageId), QV_OPT(page), QV_REQ(sortOrder),
          QV_REQ(readingOrder), QV_REQ(geometryJson), QV_REQ(styleJson), QV_REQ(createdAt), QV_OPT(updatedAt),
          QV_OPT(elements));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
