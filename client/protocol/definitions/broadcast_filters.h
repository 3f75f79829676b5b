#pragma once

// The recipient filter of a mass e-mail. The studio never builds or reads it.

#include "client/protocol/record.h"

namespace qv {

struct BroadcastFilters {
  bool aiEnabledOnly;
};

}  // namespace qv

QV_RECORD(qv::BroadcastFilters, "BroadcastFilters", QV_REQ(aiEnabledOnly));
