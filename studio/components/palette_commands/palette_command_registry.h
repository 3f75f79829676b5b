#pragma once

// The palette's commands that features bring from their own folders: each feature's register
// function (called once by studio/app at start-up) adds its commands here with what they run, so a
// new command needs no edit of the palette. A feature also answers one of the palette's fixed
// commands by registering under that command's key ("newComicBook"): the row stays the fixed one,
// the registered run replaces the palette's own. A fixed command nobody answers says it is not
// available yet.

#include "studio/components/palette_commands/palette_command.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace qv {

namespace state {
class Ref;
}

// What a command's run gets: the page its dialogs open over, the state, and the snack bar of that
// page (empty when it has none). A run that fails throws; the palette tells the author ("Error
// running <title>: …", or the message alone of a NotAvailableError).
struct PaletteCommandContext {
  QPointer<QWidget> anchor;
  std::shared_ptr<state::Ref> ref;
  std::function<void(const QString&)> showSnackBar;
};

using PaletteCommandRun = std::function<QCoro::Task<void>(PaletteCommandContext)>;

// Adds the command under its `key`, or replaces what was registered under it. A key of a fixed
// command answers that command and adds no row.
void registerPaletteCommand(PaletteCommand command, PaletteCommandRun run);
// Undoes a registration (for tests).
void unregisterPaletteCommand(const QString& key);
// What runs the command of that key, or null when nobody registered it.
const PaletteCommandRun* registeredPaletteCommandRun(const QString& key);
// Every registered command in the order of their keys; the pointers stay valid until that key is
// registered again or unregistered.
std::vector<const PaletteCommand*> registeredPaletteCommands();

}  // namespace qv
