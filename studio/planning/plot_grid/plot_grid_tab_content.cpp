#include "studio/planning/plot_grid/plot_grid_tab_content.h"

#include "studio/planning/plot_grid/plot_grid_view.h"

namespace qv {

void addPlotGridTabContent(WorkspaceTabContentBuilders& builders) {
  builders.set(WorkspaceTabKind::plotGrid, [](const WorkspaceTabContentContext& context, QWidget* parent) {
    // The grid follows its own providers: a project reload needs no rebuild.
    return WorkspaceTabContent{new PlotGridView(*context.ref, context.targetId, parent),
                               [](const WorkspaceTabContentContext&) {}};
  });
}

}  // namespace qv
