#pragma once

// How an author is told about the events of one group.

#include "client/protocol/record.h"

namespace qv {

enum class NotificationChannel { none, inApp, email, both };

}  // namespace qv

QV_ENUM(qv::NotificationChannel, "NotificationChannel", "none", "inApp", "email", "both");
