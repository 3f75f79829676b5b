/*
 * Connects the features to what the studio looks up at run time, one call after another in three
 * runs: store updates, then palette commands, then project tree steps. Nothing is passed to the
 * calls or taken back from them, so the entries themselves stay in the code of the feature that
 * owns them. An entry exists only once its call has run, so code that looks entries up depends on
 * this having run first.
 */
#include "studio/app/studio_features.h"

#include "studio/book_formats/book_format_tree_step.h"
#include "studio/comic_book/comic_book_tree_steps.h"
#include "studio/frame/palette_commands/dialog_palette_commands.h"
#include "studio/help/show_help.h"
#include "studio/import_export/book_preview_tree_step.h"
#include "studio/import_export/import_export_palette_commands.h"
#include "studio/manuscript/matter_page_writes.h"
#include "studio/picture_book/picture_book_tree_steps.h"
#include "studio/planning/mind_map/mind_map_actions.h"
#include "studio/planning/mind_map/mind_map_commands.h"
#include "studio/planning/notes/note_commands.h"
#include "studio/planning/plot_grid/plot_thread_provider.h"
#include "studio/planning/plotting/plot_commands.h"
#include "studio/planning/research_board/research_board_commands.h"
#include "studio/planning/timeline/timeline_commands.h"
#include "studio/planning/world/world_commands.h"
#include "studio/planning/world/world_tree_steps.h"
#include "studio/project/project_tree_folder_steps.h"
#include "studio/providers/store_updates.h"
#include "studio/screenplay/screenplay_store.h"
#include "studio/screenplay/screenplay_tree_steps.h"

namespace qv {

// No call is guarded: an exception from one registration leaves the function at once, and the
// calls below it do not run.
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

  registerEntityPaletteCommands();
  registerMindMapCommands();
  registerResearchBoardCommands();
  registerTimelineCommands();
  registerPlotCommands();
  registerNoteCommands();
  registerWorldCommands();
  registerImportExportPaletteCommands();
  registerHelpPaletteCommands();

  // World building has a call in each of the three runs, so removing one of them leaves its other
  // two kinds of entry registered.
  registerWorldTreeSteps();
  registerPlanningFolderTreeSteps();
  registerScreenplayTreeSteps();
  registerPictureBookTreeSteps();
  registerComicBookTreeSteps();
  registerBookPreviewTreeStep();
  registerBookFormatTreeStep();
  registerMatterPageTreeSteps();
}

}  // namespace qv
