#pragma once

// The period in which a quest's completions are counted, in the order the board groups them.

#include "client/protocol/record.h"

namespace qv {

enum class QuestCadence { daily, weekly, monthly };

}  // namespace qv

QV_ENUM(qv::QuestCadence, "QuestCadence", "daily", "weekly", "monthly");
