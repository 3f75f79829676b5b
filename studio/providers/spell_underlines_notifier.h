#pragma once

#include "platform/state/notifier.h"

namespace qv {

// The author's switch "Spelling Underlines" for the manuscript editor, stored under
// "spell_underlines_enabled"; on until a stored value says otherwise.
class SpellUnderlinesNotifier : public state::Notifier<bool> {
 public:
  static const char* const kKey;

  // The preference store answers at once, so the stored value is the first state.
  bool build(state::Ref& ref) override;
  // Sets the state at once, then stores it; a failing store reaches the caller (the state stays).
  void setEnabled(bool enabled);
};

extern const state::NotifierProvider<SpellUnderlinesNotifier> spellUnderlinesProvider;

}  // namespace qv
