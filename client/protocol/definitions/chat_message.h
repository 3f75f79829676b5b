/*
 * Declares a chat message whose sender may be given by id, by nested profile, by both or by
 * neither, since each is optional separately.
 */
#pragma once

// One message of a team chat.

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;

struct ChatMessage {
  Uuid id = Uuid::mint();
  Uuid teamId;
  std::optional<Uuid> authorId{};
  Nested<AuthorProfile> author{};
  QString content;
  Timestamp sentAt;
};

}  // namespace qv

QV_RECORD(qv::ChatMessage, "ChatMessage", QV_DEF(id), QV_REQ(teamId), QV_OPT(authorId), QV_OPT(author),
          QV_REQ(content), QV_REQ(sentAt));
