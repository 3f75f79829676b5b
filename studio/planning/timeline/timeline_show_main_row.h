#pragma once

// Whether every timeline on this device shows its Main lane even when no event is in it
// ("timeline_show_empty_main_row", off by default). The preferences answer at once, so the stored
// choice is the first state and no later read can overwrite a change the author made meanwhile.

#include "studio/providers/stored_switch.h"

namespace qv {

class TimelineShowMainRowNotifier : public StoredSwitchNotifier {
 public:
  TimelineShowMainRowNotifier() : StoredSwitchNotifier(QStringLiteral("timeline_show_empty_main_row"), false) {}
  // Takes effect in every open view at once, then is stored.
  void setShowMainRow(bool value) { setEnabled(value); }
};

extern const state::NotifierProvider<TimelineShowMainRowNotifier> timelineShowMainRowProvider;

}  // namespace qv
