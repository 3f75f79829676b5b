#pragma once

// CreativeRevisionRecord: the flat form of a revision, built the same way: id, then targetProjectId, targetAssetType,
// targetAssetId, targetNodeType, targetNodeId, targetAnchorJson, targetRevisionToken (types and optionality as in the
// table above), then parentId, title, summary, notes, payload, digest, authorProfileId, kind, createdAt with the types,
// defaults and meanings of CreativeRevision.

#include "client/protocol/definitions/creative_revision.h"
#include "client/protocol/definitions/creative_target.h"
#include "client/protocol/record.h"

namespace qv {

struct CreativeRevisionRecord {
  Uuid id = Uuid::mint();
  Uuid targetProjectId;
  CreativeAssetType targetAssetType;
  Uuid targetAssetId;
  CreativeNodeType targetNodeType;
  std::optional<Uuid> targetNodeId{};
  std::optional<QString> targetAnchorJson{};
  std::optional<QString> targetRevisionToken{};
  std::optional<Uuid> parentId{};
  QString title;
  std::optional<QString> summary{};
  std::optional<QString> notes{};
  QString payload;
  QString digest;
  Uuid authorProfileId;
  CreativeRevisionKind kind;
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::CreativeRevisionRecord, "CreativeRevisionRecord", QV_DEF(id), QV_REQ(targetProjectId),
          QV_REQ(targetAssetType), QV_REQ(targetAssetId), QV_REQ(targetNodeType), QV_OPT(targetNodeId),
          QV_OPT(targetAnchorJson), QV_OPT(targetRevisionToken), QV_OPT(parentId), QV_REQ(title), QV_OPT(summary),
          QV_OPT(notes), QV_REQ(payload), QV_REQ(digest), QV_REQ(authorProfileId), QV_REQ(kind), QV_REQ(createdAt));
