#pragma once

// A pending request of an outside connector for access to the author's workspace.

#include "client/protocol/record.h"

namespace qv {

struct ConnectorOAuthConsent {
  QString clientId;
  QString resource;
  std::vector<QString> scopes;
};

}  // namespace qv

QV_RECORD(qv::ConnectorOAuthConsent, "ConnectorOAuthConsent", QV_REQ(clientId), QV_REQ(resource),
          QV_REQ(scopes));
