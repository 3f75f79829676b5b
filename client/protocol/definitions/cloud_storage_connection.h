#pragma once

// The server's row of a linked storage account. The studio never sends or reads it.

#include "client/protocol/definitions/cloud_storage_provider.h"
#include "client/protocol/record.h"

namespace qv {

struct CloudStorageConnection {
  Uuid id = Uuid::mint();
  Uuid authorId;
  CloudStorageProvider provider;
  // Enciphered by the server; nothing in the studio reads the tokens.
  QString encryptedRefreshToken;
  std::optional<QString> encryptedAccessToken{};
  std::optional<Timestamp> accessTokenExpiresAt{};
  std::optional<QString> accountLabel{};
  // One text, not a list.
  std::optional<QString> scopes{};
  bool isValid = true;
  std::optional<QString> lastError{};
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::CloudStorageConnection, "CloudStorageConnection", QV_DEF(id), QV_REQ(authorId),
          QV_REQ(provider), QV_REQ(encryptedRefreshToken), QV_OPT(encryptedAccessToken),
          QV_OPT(accessTokenExpiresAt), QV_OPT(accountLabel), QV_OPT(scopes), QV_DEF(isValid),
          QV_OPT(lastError), QV_OPT(createdAt), QV_OPT(updatedAt));
