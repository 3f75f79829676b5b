#pragma once

// Server-wide switches. The studio never builds or reads them.

#include "client/protocol/record.h"

namespace qv {

struct GlobalSettings {
  Uuid id = Uuid::mint();
  bool hideDeveloperSection = false;
  bool hideLearningSection = false;
};

}  // namespace qv

QV_RECORD(qv::GlobalSettings, "GlobalSettings", QV_DEF(id), QV_DEF(hideDeveloperSection),
          QV_DEF(hideLearningSection));
