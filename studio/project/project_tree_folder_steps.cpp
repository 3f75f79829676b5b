/*
 * Adapts the planning folder dialogs and PlanningFolderActions to the functions the project tree
 * calls, and hands them over in one registration, after which the tree can name, create, update,
 * delete and rename folders through them. The store steps take their folder by value, move it into
 * the write and finish when that write does.
 */
#include "studio/project/project_tree_folder_steps.h"

#include "studio/components/dialogs/planning_name_dialogs.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/providers/planning_folder_provider.h"

namespace qv {

namespace project_tree_folder_steps {
namespace {

QCoro::Task<std::optional<QString>> askName(TreeAnchor anchor, state::SharedRef ref) {
  return NewPlanningFolderDialog::show(anchor, ref);
}

QCoro::Task<void> create(state::SharedRef ref, PlanningFolder folder) {
  auto write = PlanningFolderActions::createFolder(ref, std::move(folder));
  co_await std::move(write);
}

QCoro::Task<void> update(state::SharedRef ref, PlanningFolder folder) {
  auto write = PlanningFolderActions::updateFolder(ref, std::move(folder));
  co_await std::move(write);
}

QCoro::Task<void> remove(state::SharedRef ref, PlanningFolder folder) {
  auto write = PlanningFolderActions::deleteFolder(ref, std::move(folder));
  co_await std::move(write);
}

QCoro::Task<void> rename(TreeAnchor anchor, state::SharedRef ref, PlanningFolder folder) {
  auto shown = RenamePlanningFolderDialog::show(anchor, ref, std::move(folder));
  co_await std::move(shown);
}

}  // namespace
}  // namespace project_tree_folder_steps

void registerPlanningFolderTreeSteps() {
  using namespace project_tree_folder_steps;
  // The order matters: create, update and remove share one signature, so the compiler would accept
  // them swapped.
  registerTreePlanningFolders({askName, create, update, remove, rename});
}

}  // namespace qv
