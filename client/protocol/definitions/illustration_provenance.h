#pragma once

// IllustrationProvenance: how one generated image came about.

#include "client/protocol/record.h"

namespace qv {

struct IllustrationAsset;

struct IllustrationProvenance {
  Uuid id = Uuid::mint();
  Uuid assetId;
  Nested<IllustrationAsset> asset{};
  QString provider;
  QString model;
  QString prompt;
  std::optional<QString> negativePrompt{};
  QString sizeKind;
  std::optional<std::int64_t> seed{};
  std::optional<double> costEstimateUsd{};
  QString moderationVerdict;
  std::optional<QString> moderationReason{};
  std::optional<QString> rightsString{};
  std::optional<Uuid> parentAssetId{};
  // One text; its form belongs to the server.
  std::optional<QString> referenceAssetIds{};
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::IllustrationProvenance, "IllustrationProvenance", QV_DEF(id), QV_REQ(assetId), QV_OPT(asset),
          QV_REQ(provider), QV_REQ(model), QV_REQ(prompt), QV_OPT(negativePrompt), QV_REQ(sizeKind), QV_OPT(seed),
          QV_OPT(costEstimateUsd), QV_REQ(moderationVerdict), QV_OPT(moderationReason), QV_OPT(rightsString),
          QV_OPT(parentAssetId), QV_OPT(referenceAssetIds), QV_REQ(createdAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
