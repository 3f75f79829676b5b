#pragma once

// A team of authors, owned by one of them.

#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;
struct TeamMember;

struct Team {
  Uuid id = Uuid::mint();
  Uuid ownerId;
  Nested<AuthorProfile> owner{};
  QString name;
  std::optional<QString> description{};
  // Members and open invitations, only in replies that include them.
  std::optional<std::vector<TeamMember>> members;
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
  std::optional<Timestamp> ownerLastChatReadAt{};
};

}  // namespace qv

QV_RECORD(qv::Team, "Team", QV_DEF(id), QV_REQ(ownerId), QV_OPT(owner), QV_REQ(name), QV_OPT(description),
          QV_OPT(members), QV_OPT(createdAt), QV_OPT(updatedAt), QV_OPT(ownerLastChatReadAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
