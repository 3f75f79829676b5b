/*
 * Holds a review comment with its CreativeTarget spread over seven target-prefixed fields instead
 * of nested, so converting from CreativeReviewThread means copying each of them across.
 */
#pragma once

// CreativeReviewThreadRecord: the flat form of a review thread.

#include "client/protocol/definitions/creative_target.h"
#include "client/protocol/record.h"

namespace qv {

struct CreativeReviewThreadRecord {
  // A conversion has to overwrite this minted value, or the record loses the thread's identity.
  Uuid id = Uuid::mint();
  Uuid targetProjectId;
  // There is no initialiser here, so empty braces give the first enumerator, manuscript.
  CreativeAssetType targetAssetType;
  Uuid targetAssetId;
  CreativeNodeType targetNodeType;
  std::optional<Uuid> targetNodeId{};
  std::optional<QString> targetAnchorJson{};
  std::optional<QString> targetRevisionToken{};
  Uuid authorProfileId;
  std::optional<QString> authorPenName{};
  std::optional<Uuid> parentId{};
  QString body;
  std::optional<Timestamp> resolvedAt{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::CreativeReviewThreadRecord, "CreativeReviewThreadRecord", QV_DEF(id), QV_REQ(targetProjectId),
          QV_REQ(targetAssetType), QV_REQ(targetAssetId), QV_REQ(targetNodeType), QV_OPT(targetNodeId),
          QV_OPT(targetAnchorJson), QV_OPT(targetRevisionToken), QV_REQ(authorProfileId), QV_OPT(authorPenName),
          QV_OPT(parentId), QV_REQ(body), QV_OPT(resolvedAt), QV_REQ(createdAt), QV_OPT(updatedAt));
