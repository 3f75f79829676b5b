#pragma once

// The stage of a build in the server's build pipeline.

#include "client/protocol/record.h"

namespace qv {

enum class BuildStatus { pending, building, signing, uploading, completed, failed };

}  // namespace qv

QV_ENUM(qv::BuildStatus, "BuildStatus", "pending", "building", "signing", "uploading", "completed", "failed");
