#pragma once

// What the studio sends on the presence stream.

#include "client/protocol/record.h"

namespace qv {

struct PresenceMessage {
  // "active", "idle", or "ping" as a keep-alive.
  QString status;
  std::optional<QString> platform{};
};

}  // namespace qv

QV_RECORD(qv::PresenceMessage, "PresenceMessage", QV_REQ(status), QV_OPT(platform));
