#pragma once

// The message of the release-update stream: a new release was published.

#include "client/protocol/record.h"

namespace qv {

struct ReleaseUpdate {
  QString version;
};

}  // namespace qv

QV_RECORD(qv::ReleaseUpdate, "ReleaseUpdate", QV_REQ(version));
