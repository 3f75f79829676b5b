/*
 * Connects timelines to the command palette and the project tree. registerTimelineCommands hands
 * the functions above it to three registries; they ask through NewTimelineDialog and write through
 * TimelineActions. They keep no state of their own, so the ref and the ids come in with the call.
 */
#include "studio/planning/timeline/timeline_commands.h"

#include "platform/async/clock.h"
#include "platform/state/clock_provider.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/frame/workspace_tabs/planning_kind_registry.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/planning/timeline/timeline_dialogs.h"
#include "studio/providers/timeline_provider.h"

namespace qv {

namespace timeline_commands {
namespace {

QCoro::Task<void> newTimeline(PaletteCommandContext context) {
  auto asking = NewTimelineDialog::show(context.anchor, context.ref);
  const std::optional<NewTimelineResult> answer = co_await std::move(asking);
  // A cancelled dialog ends here, before a timeline is built or stored.
  if (!answer) co_return;
  const Timeline timeline =
      newWorkspaceTimeline(std::nullopt, context.target, *answer, context.ref->read(clockProvider)->now());
  auto adding = TimelineActions::addTimeline(context.ref, context.target, timeline);
  const Timeline stored = co_await std::move(adding);
  // Reports the timeline that addTimeline gave back, not the local one, so it has to wait for the
  // store's answer.
  context.created(PaletteCreated{stored.id, stored.name});
}

QCoro::Task<void> remove(state::SharedRef ref, Uuid id, Uuid projectId) {
  return TimelineActions::deleteTimeline(ref, projectId, id);
}

QCoro::Task<void> moveToFolder(state::SharedRef ref, Uuid id, Uuid projectId, std::optional<Uuid> folderId) {
  // The writer copies projectId because it can run after this function has returned its task.
  return movePlanningItem<Timeline>(ref, timelinesProvider, id, projectId, folderId,
                                    [projectId](state::SharedRef r, Timeline t) {
                                      return TimelineActions::updateTimeline(r, projectId, std::move(t));
                                    });
}

// The tree's own New Timeline: the dialog asks, the tree builds the timeline in its folder.
QCoro::Task<std::optional<NewTimelineResult>> askNew(TreeAnchor anchor, state::SharedRef ref) {
  return NewTimelineDialog::show(anchor, ref);
}

QCoro::Task<void> add(state::SharedRef ref, Uuid projectId, Timeline timeline) {
  auto adding = TimelineActions::addTimeline(ref, projectId, std::move(timeline));
  // The stored timeline that comes back is dropped, since the tree's step returns nothing.
  co_await std::move(adding);
}

}  // namespace
}  // namespace timeline_commands

void registerTimelineCommands() {
  registerPaletteCommandRun("newTimeline", timeline_commands::newTimeline);
  PlanningKindSteps steps;
  steps.remove = timeline_commands::remove;
  steps.moveToFolder = timeline_commands::moveToFolder;
  registerPlanningKind(TreePlanningKind::timeline, std::move(steps));
  registerTreeTimelines({timeline_commands::askNew, timeline_commands::add});
}

}  // namespace qv
