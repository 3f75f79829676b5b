#pragma once

// The server's log of one use of an AI feature. The studio never sends or reads it.

#include "client/protocol/record.h"

namespace qv {

struct AiUsageLog {
  Uuid id = Uuid::mint();
  Uuid authorId;
  QString feature;
  std::optional<Timestamp> createdAt{};
};

}  // namespace qv

QV_RECORD(qv::AiUsageLog, "AiUsageLog", QV_DEF(id), QV_REQ(authorId), QV_REQ(feature), QV_OPT(createdAt));
