#pragma once

// What the palette's commands run, brought by the features from their own folders: each feature's
// register function (called once by studio/app at start-up) adds its runs here, so a new command
// needs no edit of the palette. A feature answers one of the palette's fixed rows by registering
// under that row's key ("newComicBook"; the row stays the fixed one), or adds a row of its own with a
// key no fixed row has. A command nobody answers says it is not available yet.

#include "platform/core/uuid.h"
#include "studio/frame/palette_commands/palette_command.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qv {

namespace state {
class Ref;
}

// What a command's run gets: the page its dialogs open over, the state, and the snack bar of that
// page (empty when it has none). A run that fails throws; the palette tells the author ("Error
// running <title>: …", or the message alone of a NotAvailableError).
struct Project;

// An item a run made, for the tab the command opens (`opensTab`); a world folder opens none.
struct PaletteCreated {
  Uuid id;
  QString title;
  std::optional<WorldNodeType> worldNodeType{};
};

struct PaletteCommandContext {
  QPointer<QWidget> anchor;
  std::shared_ptr<state::Ref> ref;
  std::function<void(const QString&)> showSnackBar;
  const PaletteCommand* command = nullptr;  // the row the author picked
  // The open project, or null; and what the command's `needs` found: the project, book, draft or
  // chapter the new item goes into (null for `nothing`).
  std::shared_ptr<const Project> project;
  Uuid target;
  // Shows the made item in the Workspace, in a tab of the command's `opensTab`.
  std::function<void(const PaletteCreated&)> created;
};

using PaletteCommandRun = std::function<QCoro::Task<void>(PaletteCommandContext)>;

// A run that opens a dialog which creates its item and reports its own errors: the answer is dropped.
template <class T>
QCoro::Task<void> droppingAnswer(QCoro::Task<T> dialog) {
  co_await std::move(dialog);
}

// Adds the command under its `key`, or replaces what was registered under it. A key of a fixed
// command answers that command and adds no row.
void registerPaletteCommand(PaletteCommand command, PaletteCommandRun run);
// Undoes a registration (for tests).
void unregisterPaletteCommand(const QString& key);

// For tests: keeps the registrations as they stand and puts them back when it ends, whatever the
// test registered or unregistered meanwhile; `cleared` starts the test with none.
class PaletteCommandsScope {
 public:
  explicit PaletteCommandsScope(bool cleared = false);
  ~PaletteCommandsScope();
  PaletteCommandsScope(const PaletteCommandsScope&) = delete;
  PaletteCommandsScope& operator=(const PaletteCommandsScope&) = delete;

 private:
  std::shared_ptr<void> m_saved;
};
// Registers only a run, for fixed rows (a key no fixed row has would add no row: use the above).
void registerPaletteCommandRun(const QString& key, PaletteCommandRun run);
// What runs the command of that key, or null when nobody registered it.
const PaletteCommandRun* registeredPaletteCommandRun(const QString& key);
// What runs `command` (registered under its `runKey`, else its `key`), or a run that fails with its
// not-available message when nobody registered one.
PaletteCommandRun paletteCommandRun(const PaletteCommand& command);
// Every registered command in the order of their keys; the pointers stay valid until that key is
// registered again or unregistered.
std::vector<const PaletteCommand*> registeredPaletteCommands();

}  // namespace qv
