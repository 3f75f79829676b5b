/*
 * Holds the commands that features register, each stored with its run under the command's key, in
 * one process-wide registry that the functions below share.
 */
#include "studio/components/palette_commands/palette_command_registry.h"

#include "platform/core/kind_registry.h"

namespace qv {

namespace palette_command_registry {
namespace {

struct Entry {
  PaletteCommand command;
  PaletteCommandRun run;
};

KindRegistry<Entry>& entries() {
  // Built on first use, so features can register at start-up whatever the order.
  static KindRegistry<Entry> registry;
  return registry;
}

}  // namespace
}  // namespace palette_command_registry

using palette_command_registry::entries;

void registerPaletteCommand(PaletteCommand command, PaletteCommandRun run) {
  Q_ASSERT(!command.key.isEmpty() && run);
  command.action = PaletteAction::registered;
  // Copied first, because the next line moves the command, and its key with it.
  const QString key = command.key;
  entries().add(key, {std::move(command), std::move(run)});
}

void unregisterPaletteCommand(const QString& key) { entries().remove(key); }

const PaletteCommandRun* registeredPaletteCommandRun(const QString& key) {
  const auto* entry = entries().find(key);
  return entry ? &entry->run : nullptr;
}

std::vector<const PaletteCommand*> registeredPaletteCommands() {
  std::vector<const PaletteCommand*> out;
  for (const QString& key : entries().kinds()) out.push_back(&entries().find(key)->command);
  return out;
}

}  // namespace qv
