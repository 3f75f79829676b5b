#pragma once

// Runs what the author picked in the palette: a command's action or the opening of a content hit.
// Everything here runs after the palette has closed.

#include "studio/screens/palette/power_bar_result.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace qv {

namespace state {
class Ref;
}

struct PaletteRunContext {
  QPointer<QWidget> home;  // the home page; dialogs open over its window
  std::shared_ptr<state::Ref> ref;
  // Shows a 4 s snack bar on the home page; empty when it has no snack-bar host.
  std::function<void(const QString&)> showSnackBar;
};

// The messages of commands that cannot find where to put their item.
QString paletteNoProjectMessage();

// Runs what the command's feature registered (palette_command_registry.h) for the target its needs
// find. Missing targets, commands not available yet and failed creations of commands that name what
// they were doing (`failing`: plots, timelines, world nodes) are told by snack bar; the dialogs
// report their own failures, and anything else passes to the caller. The command is copied before
// anything is awaited: the row it points at may go while the command runs.
QCoro::Task<void> runPaletteCommand(const PaletteCommand* command, PaletteRunContext context);

// A content hit: the Workspace section and a tab of the hit's kind, the Projects section for a
// project, nothing for an unknown type.
void openContentHit(const SearchResult& hit, state::Ref& ref);

}  // namespace qv
