/*
 * Carries the contents of a new plot chapter and the ids that place it in the outline.
 */
#pragma once

// NewPlotChapterRequest: creates a PlotChapter.

#include "client/protocol/record.h"

namespace qv {

struct NewPlotChapterRequest {
  Uuid plotId;
  // The plot alone is enough; a book, a part or both can be named as well.
  std::optional<Uuid> plotBookId{};
  std::optional<Uuid> plotPartId{};
  QString title;
  std::optional<QString> summary{};
  std::optional<QString> actLabel{};
  std::optional<std::int64_t> targetWordCount{};
};

}  // namespace qv

QV_RECORD(qv::NewPlotChapterRequest, "NewPlotChapterRequest", QV_REQ(plotId), QV_OPT(plotBookId), QV_OPT(plotPartId),
          QV_REQ(title), QV_OPT(summary), QV_OPT(actLabel), QV_OPT(targetWordCount));
