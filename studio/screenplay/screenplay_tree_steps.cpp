/*
 * Gives the project tree its four operations on seasons and episodes, each a small coroutine that
 * hands the work to ScreenplayActions and waits for it. Registration puts them into the tree's
 * services, so the tree calls them without naming the screenplay store.
 */
#include "studio/screenplay/screenplay_tree_steps.h"

#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/screenplay/screenplay_actions.h"

namespace qv {

namespace screenplay_tree_steps {
namespace {

QCoro::Task<void> moveSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId, std::int64_t sortOrder) {
  auto moving = ScreenplayActions::moveSeason(ref, projectId, seasonId, sortOrder);
  co_await std::move(moving);
}

// The tree passes the episode before the project, the action wants the project first. Both are
// Uuid, so the compiler would not notice a mix-up.
QCoro::Task<void> moveEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId, std::int64_t sortOrder) {
  auto moving = ScreenplayActions::moveEpisode(ref, projectId, episodeId, sortOrder);
  co_await std::move(moving);
}

QCoro::Task<void> deleteSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId) {
  auto deleting = ScreenplayActions::deleteSeason(ref, projectId, seasonId);
  co_await std::move(deleting);
}

QCoro::Task<void> deleteEpisode(state::SharedRef ref, Uuid episodeId, Uuid projectId) {
  auto deleting = ScreenplayActions::deleteEpisode(ref, projectId, episodeId);
  co_await std::move(deleting);
}

}  // namespace
}  // namespace screenplay_tree_steps

void registerScreenplayTreeSteps() {
  using namespace screenplay_tree_steps;
  // The functions are matched by position, so their order must follow the members of the
  // registered struct.
  registerTreeScreenplay({moveSeason, moveEpisode, deleteSeason, deleteEpisode});
}

}  // namespace qv
