#pragma once

// One entry of the history sent with an AI chat request.

#include "client/protocol/record.h"

namespace qv {

struct AiChatMessage {
  // "user" or "assistant".
  QString role;
  QString content;
};

}  // namespace qv

QV_RECORD(qv::AiChatMessage, "AiChatMessage", QV_REQ(role), QV_REQ(content));
