#pragma once

// The register functions of the data layer's stores: each makes its store's lists refreshable by
// server notices and finished replays and registers the rule of its entity kind (see
// project_update_rules.h). Each is defined in its store's own file; the start-up calls them once
// (studio/app's registerStudioFeatures). A store that lives in a feature folder declares its own
// register function there.

namespace qv {

void registerWorldNodeUpdates();  // world_node_store
void registerPlanningFolderUpdates();  // planning_folder_provider
void registerTimelineUpdates();  // timeline_provider
void registerResearchBoardUpdates();  // research_board_provider
void registerNoteUpdates();  // note_provider
void registerPlotUpdates();  // plot_provider
void registerTaskUpdates();  // task_providers

}  // namespace qv
