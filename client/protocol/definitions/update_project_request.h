#pragma once

// UpdateProjectRequest: renames a project and sets its kind.

#include "client/protocol/definitions/project_type.h"
#include "client/protocol/record.h"

namespace qv {

struct UpdateProjectRequest {
  Uuid projectId;
  QString name;
  std::optional<ProjectType> type{};
};

}  // namespace qv

QV_RECORD(qv::UpdateProjectRequest, "UpdateProjectRequest", QV_REQ(projectId), QV_REQ(name), QV_OPT(type));
