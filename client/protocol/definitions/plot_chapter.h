#pragma once

// PlotChapter: a planned chapter.

#include "client/protocol/record.h"

namespace qv {

struct Plot;
struct PlotBook;
struct PlotScene;

struct PlotChapter {
  Uuid id = Uuid::mint();
  Uuid plotId;
  Nested<Plot> plot{};
  // Absent when the chapter sits directly under the plot.
  std::optional<Uuid> plotBookId{};
  Nested<PlotBook> plotBook{};
  std::optional<Uuid> plotPartId{};
  QString title;
  std::optional<QString> summary{};
  std::int64_t chapterNumber;
  std::int64_t sortOrder;
  std::optional<QString> actLabel{};
  std::optional<std::int64_t> targetWordCount{};
  std::optional<QString> notes{};
  std::optional<Uuid> linkedChapterId{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<PlotScene>> scenes{};
};

}  // namespace qv

QV_RECORD(qv::PlotChapter, "PlotChapter", QV_DEF(id), QV_REQ(plotId), QV_OPT(plot), QV_OPT(plotBookId),
          QV_OPT(plotBook), QV_OPT(plotPartId), QV_REQ(title), QV_OPT(summary), QV_REQ(chapterNumber),
          QV_REQ(sortOrder), QV_OPT(actLabel), QV_OPT(targetWordCount), QV_OPT(notes), QV_OPT(linkedChapterId),
          QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(scenes));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
