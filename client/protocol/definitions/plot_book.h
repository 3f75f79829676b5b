#pragma once

// PlotBook: one numbered book inside a plot.

#include "client/protocol/record.h"

namespace qv {

struct Plot;
struct PlotChapter;

struct PlotBook {
  Uuid id = Uuid::mint();
  Uuid plotId;
  Nested<Plot> plot{};
  QString title;
  std::int64_t bookNumber;
  std::int64_t sortOrder;
  std::optional<QString> notes{};
  std::optional<Uuid> linkedBookId{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<PlotChapter>> chapters{};
};

}  // namespace qv

QV_RECORD(qv::PlotBook, "PlotBook", QV_DEF(id), QV_REQ(plotId), QV_OPT(plot), QV_REQ(title), QV_REQ(bookNumber),
          QV_REQ(sortOrder), QV_OPT(notes), QV_OPT(linkedBookId), QV_REQ(createdAt), QV_OPT(updatedAt),
          QV_OPT(chapters));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
