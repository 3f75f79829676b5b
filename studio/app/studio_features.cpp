#include "studio/app/studio_features.h"

#include "studio/planning/mind_map/mind_map_actions.h"
#include "studio/planning/plot_grid/plot_thread_provider.h"
#include "studio/providers/store_updates.h"
#include "studio/screenplay/screenplay_store.h"

namespace qv {

void registerStudioFeatures() {
  registerWorldNodeUpdates();
  registerPlanningFolderUpdates();
  registerMindMapUpdates();
  registerTimelineUpdates();
  registerResearchBoardUpdates();
  registerNoteUpdates();
  registerPlotUpdates();
  registerPlotThreadUpdates();
  registerTaskUpdates();
  registerScreenplayUpdates();
}

}  // namespace qv
