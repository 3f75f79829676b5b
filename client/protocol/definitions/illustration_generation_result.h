#pragma once

// IllustrationGenerationResult: the answer to a generation or variant request.

#include "client/protocol/record.h"

namespace qv {

struct IllustrationAsset;

struct IllustrationGenerationResult {
  Uuid generationId;
  std::vector<IllustrationAsset> assets;
  double totalCostEstimateUsd;
  bool basesCredited;
};

}  // namespace qv

QV_RECORD(qv::IllustrationGenerationResult, "IllustrationGenerationResult", QV_REQ(generationId), QV_REQ(assets),
          QV_REQ(totalCostEstimateUsd), QV_REQ(basesCredited));

// Records nest one another in both directions; the rest of the set completes the types held here,
// so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/all_records.h"
