#pragma once

// What the palette and the project tree run for plots: the New Plot dialog, then the plot made
// from its answer (the palette opens it in its tab; a failed create reaches the caller), and the
// tree's rename, delete and filing of a plot. The start-up calls it once (studio/app's registerStudioFeatures).

namespace qv {

void registerPlotCommands();

}  // namespace qv
