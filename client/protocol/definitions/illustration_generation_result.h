#pragma once

// IllustrationGenerationResult: the answer to a generation or variant request.

#include "client/protocol/definitions/illustration_asset.h"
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
