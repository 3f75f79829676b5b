#include "studio/app/studio_features.h"

#include "studio/providers/mind_map_actions.h"
#include "studio/providers/store_updates.h"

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
