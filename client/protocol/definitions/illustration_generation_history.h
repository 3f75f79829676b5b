#pragma once

// IllustrationGenerationHistory: the log entry of one generation request.

#include "client/protocol/record.h"

namespace qv {

struct Project;

struct IllustrationGenerationHistory {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  Uuid authorId;
  QString prompt;
  QString aspectRatio;
  std::int64_t requestedCount;
  QString provider;
  QString model;
  std::optional<double> totalCostEstimateUsd{};
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::IllustrationGenerationHistory, "IllustrationGenerationHistory", QV_DEF(id), QV_REQ(projectId),
          QV_OPT(project), QV_REQ(authorId), QV_REQ(prompt), QV_REQ(aspectRatio), QV_REQ(requestedCount),
          QV_REQ(provider), QV_REQ(model), QV_OPT(totalCostEstimateUsd), QV_REQ(createdAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
