#pragma once

// Whether research boards save by themselves after the auto-save delay: on unless the author turned
// it off (kept in the local preference "research_board_auto_save_enabled"). One switch for all
// boards.

#include "platform/state/notifier.h"

namespace qv {

class ResearchBoardAutoSaveNotifier : public state::Notifier<bool> {
 public:
  bool build(state::Ref& ref) override;
  // Takes effect at once, then is stored.
  void setEnabled(bool enabled);
};

extern const state::NotifierProvider<ResearchBoardAutoSaveNotifier> researchBoardAutoSaveProvider;

}  // namespace qv
