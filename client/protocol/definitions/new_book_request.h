#pragma once

// NewBookRequest: asks for a new book in a project.

#include "client/protocol/definitions/project.h"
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
