/*
 * Registers the run of the "newWorldNode" palette command, which asks for a name and type, stores
 * the node and reports the stored one back to the palette.
 */
#include "studio/planning/world/world_commands.h"

#include "client/protocol/definitions/world_node.h"
#include "platform/async/clock.h"
#include "platform/state/clock_provider.h"
#include "platform/state/ref.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/planning/world/new_world_node_dialog.h"
#include "studio/providers/world_node_store.h"

namespace qv {

namespace world_commands {
namespace {

QCoro::Task<void> newWorldNode(PaletteCommandContext context) {
  // A command that carries no type preselects character.
  const WorldNodeType preselected = context.command->worldNodeType.value_or(WorldNodeType::character);
  auto asking = NewWorldNodeDialog::show(context.anchor, context.ref, preselected);
  const std::optional<NewWorldNodeResult> answer = co_await std::move(asking);
  // Cancelling ends here, before an id is minted or anything is written.
  if (!answer) co_return;
  WorldNode node{};
  node.id = Uuid::mint();
  node.projectId = context.target;
  node.name = answer->name;
  node.type = answer->type;
  node.sortOrder = 0;
  node.createdAt = context.ref->read(clockProvider)->now();
  auto creating = WorldBuilderActions::createNode(context.ref, std::move(node));
  const WorldNode stored = co_await std::move(creating);
  // Reported from the node the store returned, as the local one was moved into createNode().
  context.created(PaletteCreated{stored.id, stored.name, stored.type});
}

}  // namespace
}  // namespace world_commands

void registerWorldCommands() { registerPaletteCommandRun("newWorldNode", world_commands::newWorldNode); }

}  // namespace qv
