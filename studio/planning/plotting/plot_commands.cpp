/*
 * Supplies what the palette and the project tree run for plots and enters it in their registries.
 * One coroutine asks for the details and creates the plot; the tree uses it directly, while the
 * palette's command wraps it to report the result. Renaming and filing first look the plot up
 * through the plots provider, and deleting needs just the ids.
 */
#include "studio/planning/plotting/plot_commands.h"

#include "client/protocol/definitions/plot.h"
#include "studio/components/dialogs/entity/new_plot_dialog.h"
#include "studio/components/dialogs/entity/rename_plot_dialog.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/frame/workspace_tabs/planning_kind_registry.h"
#include "studio/providers/plot_actions.h"

namespace qv {

namespace plot_commands {
namespace {

QCoro::Task<std::optional<TreeCreatedItem>> create(QPointer<QWidget> anchor, state::SharedRef ref, Uuid projectId) {
  auto asking = NewPlotDialog::show(anchor, ref);
  const std::optional<NewPlotDialogResult> answer = co_await std::move(asking);
  // Without an answer no request is sent, and newPlot then reports nothing to the palette.
  if (!answer) co_return std::nullopt;
  auto creating = PlotActions::createPlot(ref, NewPlotDialog::toRequest(projectId, *answer));
  const Plot plot = co_await std::move(creating);
  co_return TreeCreatedItem{plot.id, plot.name};
}

QCoro::Task<void> newPlot(PaletteCommandContext context) {
  auto creating = create(context.anchor, context.ref, context.target);
  const std::optional<TreeCreatedItem> made = co_await std::move(creating);
  if (made) context.created(PaletteCreated{made->id, made->title});
}

QCoro::Task<void> rename(QPointer<QWidget> anchor, state::SharedRef ref, Uuid id, Uuid projectId) {
  auto finding = findPlanningItem<Plot>(ref, plotsProvider, id, projectId);
  const std::optional<Plot> plot = co_await std::move(finding);
  // The lookup can suspend, and the anchor widget may be destroyed meanwhile; the QPointer then
  // reads null and no dialog opens.
  if (!plot || !anchor) co_return;
  co_await RenamePlotDialog::show(anchor, ref, *plot, projectId);
}

QCoro::Task<void> remove(state::SharedRef ref, Uuid id, Uuid projectId) {
  return PlotActions::deletePlot(ref, projectId, id);
}

QCoro::Task<void> moveToFolder(state::SharedRef ref, Uuid id, Uuid projectId, std::optional<Uuid> folderId) {
  // This function is not itself a coroutine, so its parameters are gone once it returns the task.
  // The callback therefore holds projectId by value.
  return movePlanningItem<Plot>(ref, plotsProvider, id, projectId, folderId, [projectId](state::SharedRef r, Plot p) {
    return PlotActions::updatePlot(r, projectId, std::move(p));
  });
}

}  // namespace
}  // namespace plot_commands

void registerPlotCommands() {
  registerPaletteCommandRun("newPlot", plot_commands::newPlot);
  using namespace plot_commands;
  registerPlanningKind(TreePlanningKind::plot, {create, rename, remove, moveToFolder});
}

}  // namespace qv
