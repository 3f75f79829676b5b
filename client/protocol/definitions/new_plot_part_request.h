/*
 * Carries the title and place of a new plot part.
 */
#pragma once

// NewPlotPartRequest: creates a PlotPart.

#include "client/protocol/record.h"

namespace qv {

struct NewPlotPartRequest {
  Uuid plotId;
  // Empty when the request names only the plot and no book.
  std::optional<Uuid> plotBookId{};
  QString title;
  std::optional<QString> subtitle{};
};

}  // namespace qv

QV_RECORD(qv::NewPlotPartRequest, "NewPlotPartRequest", QV_REQ(plotId), QV_OPT(plotBookId), QV_REQ(title),
          QV_OPT(subtitle));
