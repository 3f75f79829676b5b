/*
 * Carries what the caller supplies for a new book of a plot; it has no id or timestamps.
 */
#pragma once

// NewPlotBookRequest: creates a PlotBook.

#include "client/protocol/record.h"

namespace qv {

struct NewPlotBookRequest {
  Uuid plotId;
  QString title;
  // May be left empty, although PlotBook itself requires a number; empty is not the same as 0.
  std::optional<std::int64_t> bookNumber{};
  std::optional<QString> notes{};
};

}  // namespace qv

QV_RECORD(qv::NewPlotBookRequest, "NewPlotBookRequest", QV_REQ(plotId), QV_REQ(title), QV_OPT(bookNumber),
          QV_OPT(notes));
