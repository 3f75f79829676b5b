/*
 * Carries the starting values of a new plot; archive state and timestamps are not part of it.
 */
#pragma once

// NewPlotRequest: creates a Plot.

#include "client/protocol/record.h"

namespace qv {

struct NewPlotRequest {
  Uuid projectId;
  QString name;
  // Optional as in Plot: a plot needs a project but not a book.
  std::optional<Uuid> bookId{};
  std::optional<QString> description{};
  std::optional<QString> structureTemplate{};
  std::optional<QString> color{};
};

}  // namespace qv

QV_RECORD(qv::NewPlotRequest, "NewPlotRequest", QV_REQ(projectId), QV_REQ(name), QV_OPT(bookId), QV_OPT(description),
          QV_OPT(structureTemplate), QV_OPT(color));
