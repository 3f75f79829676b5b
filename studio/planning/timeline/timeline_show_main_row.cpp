/*
 * Defines the provider through which open timelines watch and change the stored Main-lane choice.
 */
#include "studio/planning/timeline/timeline_show_main_row.h"

namespace qv {

const state::NotifierProvider<TimelineShowMainRowNotifier> timelineShowMainRowProvider(
    [] { return std::make_unique<TimelineShowMainRowNotifier>(); },
    {.name = QStringLiteral("timelineShowMainRowProvider")});

}  // namespace qv
