#pragma once

// The outcome of one backup run.

#include "client/protocol/record.h"

namespace qv {

enum class BackupRunStatus { running, success, failed };

}  // namespace qv

QV_ENUM(qv::BackupRunStatus, "BackupRunStatus", "running", "success", "failed");
