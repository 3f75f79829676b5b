#pragma once

#include "platform/core/timestamp.h"

#include <QString>

namespace qv {

// How long ago a notification was made: "Just now", "5m ago", "3h ago", "6d ago", then its date
// as stored (UTC) as day/month/year without leading zeros.
QString _formatTime(Timestamp createdAt, Timestamp now);

}  // namespace qv
