#pragma once

// CreativeRevision: a stored snapshot of a target's content.
// Enumeration members keep their order: choosers and labels go by position.

#include "client/protocol/definitions/creative_target.h"
#include "client/protocol/record.h"

namespace qv {

enum class CreativeRevisionKind { manual, automatic, restore };

struct CreativeRevision {
  Uuid id = Uuid::mint();
  CreativeTarget target;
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

QV_ENUM(qv::CreativeRevisionKind, "CreativeRevisionKind", "manual", "automatic", "restore");
QV_RECORD(qv::CreativeRevision, "CreativeRevision", QV_DEF(id), QV_REQ(target), QV_OPT(parentId), QV_REQ(title),
          QV_OPT(summary), QV_OPT(notes), QV_REQ(payload), QV_REQ(digest), QV_REQ(authorProfileId), QV_REQ(kind),
          QV_REQ(createdAt));
