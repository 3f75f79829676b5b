#include "studio/planning/mind_map/mind_map_commands.h"

#include "client/protocol/definitions/mind_map.h"
#include "studio/components/palette_commands/palette_command_registry.h"
#include "studio/components/workspace_tabs/planning_kind_registry.h"
#include "studio/planning/mind_map/mind_map_actions.h"
#include "studio/planning/mind_map/mind_map_dialogs.h"

namespace qv {

namespace mind_map_commands {
namespace {

QCoro::Task<std::optional<TreeCreatedItem>> create(QPointer<QWidget> anchor, state::SharedRef ref, Uuid projectId) {
  auto asking = NewMindMapDialog::show(anchor, ref, projectId);
  const std::optional<MindMap> created = co_await std::move(asking);
  if (!created) co_return std::nullopt;
  co_return TreeCreatedItem{created->id, created->name};
}

QCoro::Task<void> rename(QPointer<QWidget> anchor, state::SharedRef ref, Uuid id, Uuid projectId) {
  auto finding = findPlanningItem<MindMap>(ref, mindMapsProvider, id, projectId);
  const std::optional<MindMap> map = co_await std::move(finding);
  if (!map || !anchor) co_return;
  co_await RenameMindMapDialog::show(anchor, ref, *map);
}

QCoro::Task<void> remove(state::SharedRef ref, Uuid id, Uuid projectId) {
  auto finding = findPlanningItem<MindMap>(ref, mindMapsProvider, id, projectId);
  const std::optional<MindMap> map = co_await std::move(finding);
  if (map) co_await MindMapActions::deleteMindMap(ref, *map);
}

QCoro::Task<void> moveToFolder(state::SharedRef ref, Uuid id, Uuid projectId, std::optional<Uuid> folderId) {
  return movePlanningItem<MindMap>(ref, mindMapsProvider, id, projectId, folderId,
                                   [](state::SharedRef r, MindMap m) { return MindMapActions::updateMindMap(r, std::move(m)); });
}

}  // namespace
}  // namespace mind_map_commands

void registerMindMapCommands() {
  registerPaletteCommandRun("newMindMap", [](PaletteCommandContext c) {
    return droppingAnswer(NewMindMapDialog::show(c.anchor, c.ref, c.target));
  });
  using namespace mind_map_commands;
  registerPlanningKind(TreePlanningKind::mindMap, {create, rename, remove, moveToFolder});
}

}  // namespace qv
