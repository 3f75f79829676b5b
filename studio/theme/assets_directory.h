#pragma once

#include <QString>

namespace qv {

// The assets directory: "assets" in the working directory, next to the executable, or one or two
// levels above it (a build tree), else the source tree's.
QString assetsDirectory();

}  // namespace qv
