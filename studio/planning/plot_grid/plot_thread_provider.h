#pragma once

// A project's plot threads and their notes at manuscript scenes. Server only: no disk cache, no
// offline queue, no events. Each write refreshes the lists it changed (after a thread write both,
// after a cell write the cells), also when it failed, so a view shows the server's state again.

#include "client/protocol/definitions/plot_thread.h"
#include "client/protocol/definitions/plot_thread_cell.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace qv {

namespace state {
class Ref;
}

// Keyed by the project's id; no project gives an empty list without asking the server.
extern const state::Family<state::FutureProvider<std::vector<PlotThread>>, std::optional<Uuid>> plotThreadsProvider;
extern const state::Family<state::FutureProvider<std::vector<PlotThreadCell>>, std::optional<Uuid>>
    plotThreadCellsProvider;

class PlotThreadActions {
 public:
  PlotThreadActions() = delete;
  static QCoro::Task<void> create(state::SharedRef ref, Uuid projectId, QString name, QString color);
  // Sends the thread as given (the caller passes a copy with its changes).
  static QCoro::Task<void> update(state::SharedRef ref, Uuid projectId, PlotThread thread);
  static QCoro::Task<void> remove(state::SharedRef ref, Uuid projectId, Uuid threadId);
  // The note as entered; an empty one clears the cell.
  static QCoro::Task<void> setCell(state::SharedRef ref, Uuid projectId, Uuid threadId, Uuid sceneId, QString note);
  static void _refresh(state::Ref& ref, Uuid projectId);
};

// Makes the plot threads and their cells refreshable by server notices and registers the rule of their
// kinds; the start-up calls it once (studio/app's registerStudioFeatures).
void registerPlotThreadUpdates();

}  // namespace qv
