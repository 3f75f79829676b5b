#pragma once

// The server's row for one author marking another as a favourite. The studio never reads it.

#include "client/protocol/record.h"

namespace qv {

struct AuthorFavorite {
  Uuid id = Uuid::mint();
  Uuid authorId;
  Uuid favoritedAuthorId;
  std::optional<Timestamp> createdAt{};
};

}  // namespace qv

QV_RECORD(qv::AuthorFavorite, "AuthorFavorite", QV_DEF(id), QV_REQ(authorId), QV_REQ(favoritedAuthorId),
          QV_OPT(createdAt));
