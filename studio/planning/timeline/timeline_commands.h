#pragma once

// What the palette and the project tree run for timelines: New Timeline (the dialog, then the
// timeline built from its answer in no folder and stored, opening in its tab), and the tree's delete
// and filing of a timeline (the tree makes its own through askNewTimeline and addTimeline). The start-up calls it once (studio/app's registerStudioFeatures).

namespace qv {

void registerTimelineCommands();

}  // namespace qv
