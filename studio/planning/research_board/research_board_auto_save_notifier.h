#pragma once

// Whether research boards save by themselves after the auto-save delay: on unless the author turned
// it off (kept in the local preference "research_board_auto_save_enabled"). One switch for all
// boards.

#include "studio/providers/stored_switch.h"

namespace qv {

using ResearchBoardAutoSaveNotifier = StoredSwitchNotifier;
extern const state::NotifierProvider<ResearchBoardAutoSaveNotifier> researchBoardAutoSaveProvider;

}  // namespace qv
