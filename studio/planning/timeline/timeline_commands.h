#pragma once

// What the palette and the project tree run for timelines: New Timeline (the dialog, then the
// timeline built from its answer in no folder and stored, opening in its tab), and the tree's delete
// and filing of a timeline, and the tree's own New Timeline (the dialog asks, the tree builds the
// timeline in its folder and the store adds it). The start-up calls it once (studio/app's
// registerStudioFeatures).

namespace qv {

void registerTimelineCommands();

}  // namespace qv
