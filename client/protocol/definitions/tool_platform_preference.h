#pragma once

// The AI platform one tool of the studio uses for the author.

#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/record.h"

namespace qv {

struct ToolPlatformPreference {
  Uuid id = Uuid::mint();
  Uuid authorId;
  QString toolKey;
  AiPlatform platform;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::ToolPlatformPreference, "ToolPlatformPreference", QV_DEF(id), QV_REQ(authorId), QV_REQ(toolKey),
          QV_REQ(platform), QV_OPT(updatedAt));
