#pragma once

// The server's row of one AI platform of one author. The studio never sends or reads it.

#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/record.h"

namespace qv {

struct UserApiKey {
  Uuid id = Uuid::mint();
  Uuid authorId;
  AiPlatform platform;
  // Enciphered by the server; nothing in the studio reads it.
  std::optional<QString> encryptedKey{};
  std::optional<QString> keyHint{};
  std::optional<QString> baseUrl{};
  std::optional<QString> model{};
  bool serverReachable = false;
  bool isEnabled = true;
  std::optional<bool> isValid{};
  std::optional<Timestamp> lastVerifiedAt{};
  std::optional<QString> lastError{};
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::UserApiKey, "UserApiKey", QV_DEF(id), QV_REQ(authorId), QV_REQ(platform), QV_OPT(encryptedKey),
          QV_OPT(keyHint), QV_OPT(baseUrl), QV_OPT(model), QV_DEF(serverReachable), QV_DEF(isEnabled),
          QV_OPT(isValid), QV_OPT(lastVerifiedAt), QV_OPT(lastError), QV_OPT(createdAt), QV_OPT(updatedAt));
