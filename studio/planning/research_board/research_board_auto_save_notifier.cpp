/*
 * Defines the provider whose factory builds the auto-save switch as a StoredSwitchNotifier bound
 * to its preference key.
 */
#include "studio/planning/research_board/research_board_auto_save_notifier.h"

namespace qv {

const state::NotifierProvider<ResearchBoardAutoSaveNotifier> researchBoardAutoSaveProvider(
    [] { return std::make_unique<ResearchBoardAutoSaveNotifier>(QStringLiteral("research_board_auto_save_enabled")); },
    {.name = QStringLiteral("researchBoardAutoSaveProvider")});

}  // namespace qv
