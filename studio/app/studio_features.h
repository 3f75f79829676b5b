#pragma once

// What each feature registers at start-up from its own folder, one call per feature: the rules and
// refreshes its entity kinds need when the server reports a change. Calling it again is harmless
// (each registration replaces its earlier self).

namespace qv {

void registerStudioFeatures();

}  // namespace qv
