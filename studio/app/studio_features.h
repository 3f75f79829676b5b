#pragma once

// What each feature registers at start-up from its own folder, one call per feature and kind of
// entry: the rules and refreshes its entity kinds need when the server reports a change, and what
// the palette's commands and the project tree's planning kinds run. Calling it again is harmless
// (each registration replaces its earlier self).

namespace qv {

void registerStudioFeatures();

}  // namespace qv
