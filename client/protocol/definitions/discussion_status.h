#pragma once

// The moderation state of a discussion post or comment.

#include "client/protocol/record.h"

namespace qv {

enum class DiscussionStatus { pending, approved, rejected };

}  // namespace qv

QV_ENUM(qv::DiscussionStatus, "DiscussionStatus", "pending", "approved", "rejected");
