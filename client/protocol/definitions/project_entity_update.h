#pragma once

// ProjectEntityUpdate: one change of one entity of a project, pushed by the server.

#include "client/protocol/record.h"

namespace qv {

struct ProjectEntityUpdate {
  QString entityType;
  Uuid entityId;
  Uuid projectId;
  Timestamp updatedAt;
};

}  // namespace qv

QV_RECORD(qv::ProjectEntityUpdate, "ProjectEntityUpdate", QV_REQ(entityType), QV_REQ(entityId), QV_REQ(projectId),
          QV_REQ(updatedAt));
