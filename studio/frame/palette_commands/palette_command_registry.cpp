/*
 * Keeps one table, shared by the whole program, from a command's key to the run that carries it
 * out, plus the command itself when the entry brings its own palette row. Registering fills the
 * table, and a picked command is turned into a run by looking its key up there. A key without an
 * entry still yields a run, one that fails with a not-available error, so callers need no null
 * check.
 */
#include "studio/frame/palette_commands/palette_command_registry.h"

#include "platform/core/kind_registry.h"
#include "platform/core/not_available.h"

namespace qv {

namespace palette_command_registry {
namespace {

struct Entry {
  std::optional<PaletteCommand> command;  // none for a run that answers a fixed row
  PaletteCommandRun run;
};

// The unreachable `co_return` makes this a coroutine: the error is held in the task and thrown
// where it is awaited, not at the call.
QCoro::Task<void> failWith(NotAvailableError error) {
  throw error;
  co_return;
}

KindRegistry<Entry>& entries() {
  static KindRegistry<Entry> registry;
  return registry;
}

}  // namespace
}  // namespace palette_command_registry

using palette_command_registry::entries;
using palette_command_registry::failWith;

void registerPaletteCommand(PaletteCommand command, PaletteCommandRun run) {
  Q_ASSERT(!command.key.isEmpty() && run);
  command.action = PaletteAction::run;
  // Copied first, because the next line moves `command` and its key with it.
  const QString key = command.key;
  entries().add(key, {std::move(command), std::move(run)});
}

void registerPaletteCommandRun(const QString& key, PaletteCommandRun run) {
  Q_ASSERT(!key.isEmpty() && run);
  entries().add(key, {std::nullopt, std::move(run)});
}

void unregisterPaletteCommand(const QString& key) { entries().remove(key); }

const PaletteCommandRun* registeredPaletteCommandRun(const QString& key) {
  const auto* entry = entries().find(key);
  return entry ? &entry->run : nullptr;
}

PaletteCommandsScope::PaletteCommandsScope(bool cleared)
    : m_saved(std::make_shared<KindRegistry<palette_command_registry::Entry>>(entries())) {
  if (cleared) entries() = {};
}

PaletteCommandsScope::~PaletteCommandsScope() {
  entries() = *std::static_pointer_cast<KindRegistry<palette_command_registry::Entry>>(m_saved);
}

PaletteCommandRun paletteCommandRun(const PaletteCommand& command) {
  // A set `runKey` replaces `key` entirely: with key "a" and runKey "b", a run registered under
  // "a" is not tried.
  if (const PaletteCommandRun* run = registeredPaletteCommandRun(command.runKey.isEmpty() ? command.key : command.runKey))
    return *run;
  const NotAvailableError missing = command.unavailableAs.isEmpty() ? NotAvailableError::ofSingular(command.title)
                                                                    : NotAvailableError::of(command.unavailableAs);
  return [missing](PaletteCommandContext) { return failWith(missing); };
}

std::vector<const PaletteCommand*> registeredPaletteCommands() {
  std::vector<const PaletteCommand*> out;
  for (const QString& key : entries().kinds())
    if (const auto& command = entries().find(key)->command) out.push_back(&*command);
  return out;
}

}  // namespace qv
