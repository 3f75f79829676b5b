#pragma once

// One membership of an author in a team, or an open invitation to it (no `acceptedAt` yet).

#include "client/protocol/definitions/team_member_role.h"
#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;
struct Team;

struct TeamMember {
  Uuid id = Uuid::mint();
  Uuid teamId;
  Nested<Team> team{};
  std::optional<Uuid> profileId{};
  Nested<AuthorProfile> profile{};
  std::optional<QString> inviteEmail{};
  TeamMemberRole role;
  Timestamp invitedAt;
  std::optional<Timestamp> acceptedAt{};
  std::optional<Timestamp> lastChatReadAt{};
};

}  // namespace qv

QV_RECORD(qv::TeamMember, "TeamMember", QV_DEF(id), QV_REQ(teamId), QV_OPT(team), QV_OPT(profileId),
          QV_OPT(profile), QV_OPT(inviteEmail), QV_REQ(role), QV_REQ(invitedAt), QV_OPT(acceptedAt),
          QV_OPT(lastChatReadAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
