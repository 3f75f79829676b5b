#pragma once

// ComicBookPage: one page of a spread.

#include "client/protocol/record.h"

namespace qv {

struct ComicBookSpread;
struct ComicElement;
struct ComicPanel;

struct ComicBookPage {
  Uuid id = Uuid::mint();
  Uuid spreadId;
  Nested<ComicBookSpread> spread{};
  std::int64_t sortOrder;
  QString backgroundColor = QStringLiteral("#FFFFFF");
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<ComicPanel>> panels{};
  std::optional<std::vector<ComicElement>> elements{};
};

}  // namespace qv

QV_RECORD(qv::ComicBookPage, "ComicBookPage", QV_DEF(id), QV_REQ(spreadId), QV_OPT(spread), QV_REQ(sortOrder),
          QV_DEF(backgroundColor), QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(panels), QV_OPT(elements));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
