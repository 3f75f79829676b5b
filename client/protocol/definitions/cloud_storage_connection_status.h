#pragma once

// One linked cloud storage account as the studio sees it; the tokens stay on the server.

#include "client/protocol/definitions/cloud_storage_provider.h"
#include "client/protocol/record.h"

namespace qv {

struct CloudStorageConnectionStatus {
  Uuid id;
  CloudStorageProvider provider;
  std::optional<QString> accountLabel{};
  // False means the account must be linked again.
  bool isValid;
  std::optional<QString> lastError{};
  std::optional<Timestamp> connectedAt{};
};

}  // namespace qv

QV_RECORD(qv::CloudStorageConnectionStatus, "CloudStorageConnectionStatus", QV_REQ(id), QV_REQ(provider),
          QV_OPT(accountLabel), QV_REQ(isValid), QV_OPT(lastError), QV_OPT(connectedAt));
