#pragma once

// CreativeReviewThread: one review comment on a target, or a reply to one.

#include "client/protocol/definitions/creative_target.h"
#include "client/protocol/record.h"

namespace qv {

struct CreativeReviewThread {
  Uuid id = Uuid::mint();
  CreativeTarget target;
  Uuid authorProfileId;
  std::optional<QString> authorPenName{};
  std::optional<Uuid> parentId{};
  QString body;
  std::optional<Timestamp> resolvedAt{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::CreativeReviewThread, "CreativeReviewThread", QV_DEF(id), QV_REQ(target), QV_REQ(authorProfileId),
          QV_OPT(authorPenName), QV_OPT(parentId), QV_REQ(body), QV_OPT(resolvedAt), QV_REQ(createdAt),
          QV_OPT(updatedAt));
