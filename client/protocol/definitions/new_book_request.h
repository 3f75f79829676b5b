#pragma once

// NewBookRequest: asks for a new book in a project.

#include "client/protocol/record.h"

namespace qv {

struct Project;

struct NewBookRequest {
  Nested<Project> project;
  QString title;
  std::optional<QString> subtitle{};
  std::optional<QString> genre{};
  std::optional<bool> skipInitialDraft{};
};

}  // namespace qv

QV_RECORD(qv::NewBookRequest, "NewBookRequest", QV_REQ(project), QV_REQ(title), QV_OPT(subtitle), QV_OPT(genre),
          QV_OPT(skipInitialDraft));

// Records nest one another in both directions; the rest of the set completes the types held here,
// so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/all_records.h"
