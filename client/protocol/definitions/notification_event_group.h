#pragma once

// The groups of events for which an author chooses a channel, in the order the studio lists them.

#include "client/protocol/record.h"

namespace qv {

enum class NotificationEventGroup { teamMembership, bookCollaboration, taskAssignment, backup };

}  // namespace qv

QV_ENUM(qv::NotificationEventGroup, "NotificationEventGroup", "teamMembership", "bookCollaboration",
        "taskAssignment", "backup");
