#include "studio/planning/research_board/research_board_commands.h"

#include "client/protocol/definitions/research_board.h"
#include "studio/components/palette_commands/palette_command_registry.h"
#include "studio/components/workspace_tabs/planning_kind_registry.h"
#include "studio/planning/research_board/research_board_actions.h"
#include "studio/planning/research_board/research_board_dialogs.h"
#include "studio/providers/research_board_provider.h"

namespace qv {

namespace research_board_commands {
namespace {

QCoro::Task<std::optional<TreeCreatedItem>> create(QPointer<QWidget> anchor, state::SharedRef ref, Uuid projectId) {
  auto asking = NewResearchBoardDialog::show(anchor, ref, projectId);
  const std::optional<ResearchBoard> created = co_await std::move(asking);
  if (!created) co_return std::nullopt;
  co_return TreeCreatedItem{created->id, created->name};
}

QCoro::Task<void> rename(QPointer<QWidget> anchor, state::SharedRef ref, Uuid id, Uuid projectId) {
  auto finding = findPlanningItem<ResearchBoard>(ref, researchBoardsProvider, id, projectId);
  const std::optional<ResearchBoard> board = co_await std::move(finding);
  if (!board || !anchor) co_return;
  co_await RenameResearchBoardDialog::show(anchor, ref, *board);
}

QCoro::Task<void> remove(state::SharedRef ref, Uuid id, Uuid projectId) {
  auto finding = findPlanningItem<ResearchBoard>(ref, researchBoardsProvider, id, projectId);
  const std::optional<ResearchBoard> board = co_await std::move(finding);
  if (board) co_await ResearchBoardActions::deleteResearchBoard(ref, *board);
}

QCoro::Task<void> moveToFolder(state::SharedRef ref, Uuid id, Uuid projectId, std::optional<Uuid> folderId) {
  return movePlanningItem<ResearchBoard>(ref, researchBoardsProvider, id, projectId, folderId,
                                         [](state::SharedRef r, ResearchBoard b) {
                                           return ResearchBoardActions::updateResearchBoard(r, std::move(b));
                                         });
}

}  // namespace
}  // namespace research_board_commands

void registerResearchBoardCommands() {
  registerPaletteCommandRun("newResearchBoard", [](PaletteCommandContext c) {
    return droppingAnswer(NewResearchBoardDialog::show(c.anchor, c.ref, c.target));
  });
  using namespace research_board_commands;
  registerPlanningKind(TreePlanningKind::researchBoard, {create, rename, remove, moveToFolder});
}

}  // namespace qv
