#pragma once

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/all_records.h"
#endif
#include "platform/state/provider.h"

namespace qv {

// The signed-in author's quest board: level, points and the quests of the current periods.
extern const state::FutureProvider<QuestBoard> questBoardProvider;

}  // namespace qv
