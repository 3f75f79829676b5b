#pragma once

// ComicElement: one element on a page.

#include "client/protocol/record.h"

namespace qv {

struct ComicBookPage;
struct ComicPanel;

struct ComicElement {
  Uuid id = Uuid::mint();
  Uuid pageId;
  Nested<ComicBookPage> page{};
  // Absent for an element on the page outside every panel.
  std::optional<Uuid> panelId{};
  Nested<ComicPanel> panel{};
  QString type;
  std::int64_t sortOrder;
  std::int64_t readingOrder;
  QString geometryJson;
  QString payloadJson;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::ComicElement, "ComicElement", QV_DEF(id), QV_REQ(pageId), QV_OPT(page), QV_OPT(panelId), QV_OPT(panel),
          QV_REQ(type), QV_REQ(sortOrder), QV_REQ(readingOrder), QV_REQ(geometryJson), QV_REQ(payloadJson),
          QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
