/*
 * Adapts the world dialogs and store actions to the function signatures the project tree calls,
 * and registers them as one set. A step either hands back a dialog's task or awaits it and
 * converts the outcome. An empty optional means the new-node dialog gave no answer, and an
 * exception means a delete did not happen.
 */
#include "studio/planning/world/world_tree_steps.h"

#include "platform/core/errors.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/planning/world/new_world_node_dialog.h"
#include "studio/planning/world/world_folder_dialogs.h"
#include "studio/planning/world/world_node_template_manager.h"
#include "studio/providers/world_node_store.h"

namespace qv {

namespace world_tree_steps {
namespace {

QCoro::Task<std::optional<TreeWorldNodeChoice>> askNode(TreeAnchor anchor, state::SharedRef ref,
                                                        WorldNodeType preselected) {
  auto asking = NewWorldNodeDialog::show(anchor, ref, preselected);
  const auto answer = co_await std::move(asking);
  if (!answer) co_return std::nullopt;
  co_return TreeWorldNodeChoice{answer->name, answer->type};
}

QCoro::Task<std::optional<QString>> askFolderName(TreeAnchor anchor, state::SharedRef ref) {
  return NewWorldFolderDialog::show(anchor, ref);
}

QCoro::Task<void> createNode(state::SharedRef ref, WorldNode node) {
  auto creating = WorldBuilderActions::createNode(ref, std::move(node));
  co_await std::move(creating);
}

QCoro::Task<void> deleteNode(state::SharedRef ref, WorldNode node) {
  auto deleting = WorldBuilderActions::deleteNode(ref, std::move(node));
  const bool deleted = co_await std::move(deleting);
  // Turned into an exception so that the tree cannot take a refusal for a finished delete.
  if (!deleted) throw Error(QStringLiteral("The server did not delete the node."));
}

QCoro::Task<void> renameFolder(TreeAnchor anchor, state::SharedRef ref, WorldNode node) {
  auto renaming = RenameWorldFolderDialog::show(anchor, ref, node);
  co_await std::move(renaming);
}

QCoro::Task<void> openTemplateManager(TreeAnchor anchor, state::SharedRef ref, Uuid projectId) {
  // No type filter: the manager lists the templates of every type.
  return WorldNodeTemplateManager::show(anchor, ref, projectId, std::nullopt);
}

}  // namespace
}  // namespace world_tree_steps

void registerWorldTreeSteps() {
  using namespace world_tree_steps;
  // The list is positional. createNode and deleteNode have the same signature, so swapping them
  // would still compile and make the tree delete where it should create.
  registerTreeWorldBuilding({askNode, askFolderName, createNode, deleteNode, renameFolder, openTemplateManager});
}

}  // namespace qv
