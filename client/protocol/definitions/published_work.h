#pragma once

// A published book an author lists on the public profile.

#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;

struct PublishedWork {
  Uuid id = Uuid::mint();
  Uuid authorId;
  Nested<AuthorProfile> author{};
  QString title;
  std::optional<std::int64_t> year{};
  std::optional<QString> genre{};
  std::optional<QString> description{};
  std::optional<QString> purchaseUrl{};
  std::int64_t sortOrder = 0;
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::PublishedWork, "PublishedWork", QV_DEF(id), QV_REQ(authorId), QV_OPT(author), QV_REQ(title),
          QV_OPT(year), QV_OPT(genre), QV_OPT(description), QV_OPT(purchaseUrl), QV_DEF(sortOrder),
          QV_OPT(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
