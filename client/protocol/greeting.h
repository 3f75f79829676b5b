#pragma once

#include "client/protocol/record.h"

namespace qv {

// Known to the registry so its wire name decodes; the studio sends and reads none.
struct Greeting {
  QString message;
  QString author;
  Timestamp timestamp;
};

}  // namespace qv

QV_RECORD(qv::Greeting, "Greeting", QV_REQ(message), QV_REQ(author), QV_REQ(timestamp));
