#pragma once

// A project that a team shares.

#include "client/protocol/record.h"

namespace qv {

struct TeamProject {
  Uuid id = Uuid::mint();
  Uuid teamId;
  Uuid projectId;
  std::optional<Timestamp> addedAt{};
};

}  // namespace qv

QV_RECORD(qv::TeamProject, "TeamProject", QV_DEF(id), QV_REQ(teamId), QV_REQ(projectId), QV_OPT(addedAt));
