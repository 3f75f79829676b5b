#pragma once

// PlotPart: a titled part that groups plot chapters.

#include "client/protocol/record.h"

namespace qv {

struct Plot;

struct PlotPart {
  Uuid id = Uuid::mint();
  Uuid plotId;
  Nested<Plot> plot{};
  std::optional<Uuid> plotBookId{};
  QString title;
  std::optional<QString> subtitle{};
  std::int64_t sortOrder;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::PlotPart, "PlotPart", QV_DEF(id), QV_REQ(plotId), QV_OPT(plot), QV_OPT(plotBookId), QV_REQ(title),
          QV_OPT(subtitle), QV_REQ(sortOrder), QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
