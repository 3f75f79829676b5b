/*
 * Connects research boards to two registries: the palette command that opens the naming dialog,
 * and the project tree's steps for the research board kind. In the tree, creating and renaming
 * open dialogs, while deleting and updating call ResearchBoardActions directly.
 */
#include "studio/planning/research_board/research_board_commands.h"

#include "client/protocol/definitions/research_board.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/frame/workspace_tabs/planning_kind_registry.h"
#include "studio/planning/research_board/research_board_actions.h"
#include "studio/planning/research_board/research_board_dialogs.h"
#include "studio/providers/research_board_provider.h"

namespace qv {

void registerResearchBoardCommands() {
  registerPaletteCommandRun("newResearchBoard", [](PaletteCommandContext c) {
    return droppingAnswer(NewResearchBoardDialog::show(c.anchor, c.ref, c.target));
  });
  // Gathers the provider and its four handlers, and is moved away at the end, so each handler must
  // be set before registerPlanningKind is called. The handlers capture nothing and get the ref and
  // the board with each call.
  ListedPlanningKind<ResearchBoard, std::decay_t<decltype(researchBoardsProvider)>> listed;
  listed.family = &researchBoardsProvider;
  listed.ask = [](QWidget* anchor, state::SharedRef ref, Uuid projectId) { return NewResearchBoardDialog::show(anchor, ref, projectId); };
  listed.rename = [](QWidget* anchor, state::SharedRef ref, ResearchBoard item) { return RenameResearchBoardDialog::show(anchor, ref, std::move(item)); };
  listed.remove = [](state::SharedRef ref, ResearchBoard item) { return ResearchBoardActions::deleteResearchBoard(ref, std::move(item)); };
  listed.update = [](state::SharedRef ref, ResearchBoard item) { return ResearchBoardActions::updateResearchBoard(ref, std::move(item)); };
  registerPlanningKind(TreePlanningKind::researchBoard, listedPlanningKindSteps(std::move(listed)));
}

}  // namespace qv
