/*
 * Connects mind maps to the command palette and to the project tree's planning kinds. Each
 * registered step is a small lambda that passes its arguments on to a dialog or to MindMapActions,
 * so a change in how a map is created, renamed, updated or deleted belongs there and not here.
 */
#include "studio/planning/mind_map/mind_map_commands.h"

#include "client/protocol/definitions/mind_map.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/frame/workspace_tabs/planning_kind_registry.h"
#include "studio/planning/mind_map/mind_map_actions.h"
#include "studio/planning/mind_map/mind_map_dialogs.h"

namespace qv {

void registerMindMapCommands() {
  registerPaletteCommandRun("newMindMap", [](PaletteCommandContext c) {
    return droppingAnswer(NewMindMapDialog::show(c.anchor, c.ref, c.target));
  });
  // decltype keeps any const or reference of mindMapsProvider; decay strips them so that the
  // template gets the plain provider type.
  ListedPlanningKind<MindMap, std::decay_t<decltype(mindMapsProvider)>> listed;
  listed.family = &mindMapsProvider;
  listed.ask = [](QWidget* anchor, state::SharedRef ref, Uuid projectId) { return NewMindMapDialog::show(anchor, ref, projectId); };
  listed.rename = [](QWidget* anchor, state::SharedRef ref, MindMap item) { return RenameMindMapDialog::show(anchor, ref, std::move(item)); };
  listed.remove = [](state::SharedRef ref, MindMap item) { return MindMapActions::deleteMindMap(ref, std::move(item)); };
  listed.update = [](state::SharedRef ref, MindMap item) { return MindMapActions::updateMindMap(ref, std::move(item)); };
  registerPlanningKind(TreePlanningKind::mindMap, listedPlanningKindSteps(std::move(listed)));
}

}  // namespace qv
