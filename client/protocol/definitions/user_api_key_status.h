#pragma once

// What the studio knows of one AI platform for the signed-in author. The key itself stays on the
// server; only a short hint of it travels.

#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/record.h"

namespace qv {

struct UserApiKeyStatus {
  AiPlatform platform;
  bool isConfigured;
  bool isEnabled;
  // None means not verified yet.
  std::optional<bool> isValid{};
  std::optional<QString> keyHint{};
  std::optional<QString> baseUrl{};
  std::optional<QString> model{};
  bool serverReachable = false;
  std::optional<Timestamp> lastVerifiedAt{};
  std::optional<QString> lastError{};
};

}  // namespace qv

QV_RECORD(qv::UserApiKeyStatus, "UserApiKeyStatus", QV_REQ(platform), QV_REQ(isConfigured), QV_REQ(isEnabled),
          QV_OPT(isValid), QV_OPT(keyHint), QV_OPT(baseUrl), QV_OPT(model), QV_DEF(serverReachable),
          QV_OPT(lastVerifiedAt), QV_OPT(lastError));
