#pragma once

// A member's role in a team.

#include "client/protocol/record.h"

namespace qv {

enum class TeamMemberRole { admin, member };

}  // namespace qv

QV_ENUM(qv::TeamMemberRole, "TeamMemberRole", "admin", "member");
