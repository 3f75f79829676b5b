#pragma once

// How often a scheduled backup runs.

#include "client/protocol/record.h"

namespace qv {

enum class BackupFrequency { daily, weekly, monthly };

}  // namespace qv

QV_ENUM(qv::BackupFrequency, "BackupFrequency", "daily", "weekly", "monthly");
