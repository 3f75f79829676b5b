#pragma once

// The presence of one author as the server reports it.

#include "client/protocol/record.h"

namespace qv {

struct AuthorPresence {
  Uuid authorId;
  // "offline" removes the author; any other word is kept as it is.
  QString status;
  std::optional<QString> penName{};
  std::optional<QString> platform{};
  Timestamp updatedAt;
};

}  // namespace qv

QV_RECORD(qv::AuthorPresence, "AuthorPresence", QV_REQ(authorId), QV_REQ(status), QV_OPT(penName),
          QV_OPT(platform), QV_REQ(updatedAt));
