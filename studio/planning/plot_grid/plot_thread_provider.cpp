/*
 * Loads the plot threads and cells of one project from the server and writes changes back. Reads
 * go through two provider families keyed by an optional project id. A write starts its client call
 * first and hands the running task to a shared helper, which awaits it and then invalidates the
 * lists the write may have changed. No list is edited in place here, so what a view shows comes
 * from a new load.
 */
#include "studio/planning/plot_grid/plot_thread_provider.h"

#include "studio/providers/project_update_rules.h"
#include "client/protocol/client.h"
#include "platform/state/ref.h"
#include "studio/providers/action_support.h"
#include "studio/providers/server_client_provider.h"

namespace qv {

namespace plot_thread_provider {
namespace {

using actions::RefPtr;

// An empty list wrapped in a task, so that both branches of the conditional in the provider have
// the same type and no client is read when there is no project.
QCoro::Task<std::vector<PlotThread>> noThreads() { co_return {}; }
QCoro::Task<std::vector<PlotThreadCell>> noCells() { co_return {}; }

// The write, then the refresh; a failure refreshes as well before it travels on.
template <class R>
QCoro::Task<void> thenRefresh(RefPtr ref, QCoro::Task<R> call, Uuid projectId, bool cellsOnly) {
  // The exception is kept instead of handled in the catch block, so that success and failure share
  // the one refresh below. Rethrowing last means the caller learns of the failure after the lists
  // are already marked stale.
  std::exception_ptr failure;
  try {
    co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  if (cellsOnly) {
    ref->invalidate(plotThreadCellsProvider(std::optional<Uuid>(projectId)));
  } else {
    PlotThreadActions::_refresh(*ref, projectId);
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace
}  // namespace plot_thread_provider

const state::Family<state::FutureProvider<std::vector<PlotThread>>, std::optional<Uuid>> plotThreadsProvider(
    [](state::Ref& ref, std::optional<Uuid> projectId) {
      return projectId ? ref.read(serverClientProvider)->plotThread.listThreads(*projectId)
                       : plot_thread_provider::noThreads();
    },
    {.name = QStringLiteral("plotThreadsProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<PlotThreadCell>>, std::optional<Uuid>> plotThreadCellsProvider(
    [](state::Ref& ref, std::optional<Uuid> projectId) {
      return projectId ? ref.read(serverClientProvider)->plotThread.getCells(*projectId)
                       : plot_thread_provider::noCells();
    },
    {.name = QStringLiteral("plotThreadCellsProvider"), .accountData = true});

QCoro::Task<void> PlotThreadActions::create(state::SharedRef ref, Uuid projectId, QString name, QString color) {
  // The id, name and colour are handed over before the first wait. The helper holds its own shared
  // pointer to the ref, which keeps it alive until the refresh after the call.
  auto call = actions::clientOf(*ref).plotThread.createThread(projectId, std::move(name), std::move(color));
  return plot_thread_provider::thenRefresh<PlotThread>(ref->shared_from_this(), std::move(call), projectId, false);
}

QCoro::Task<void> PlotThreadActions::update(state::SharedRef ref, Uuid projectId, PlotThread thread) {
  auto call = actions::clientOf(*ref).plotThread.updateThread(thread);
  return plot_thread_provider::thenRefresh<PlotThread>(ref->shared_from_this(), std::move(call), projectId, false);
}

QCoro::Task<void> PlotThreadActions::remove(state::SharedRef ref, Uuid projectId, Uuid threadId) {
  auto call = actions::clientOf(*ref).plotThread.deleteThread(threadId);
  return plot_thread_provider::thenRefresh<void>(ref->shared_from_this(), std::move(call), projectId, false);
}

QCoro::Task<void> PlotThreadActions::setCell(state::SharedRef ref, Uuid projectId, Uuid threadId, Uuid sceneId,
                                             QString note) {
  // Passing true refreshes the cells alone, since a note changes nothing in the list of threads.
  auto call = actions::clientOf(*ref).plotThread.setCell(threadId, sceneId, std::move(note));
  return plot_thread_provider::thenRefresh<std::optional<PlotThreadCell>>(ref->shared_from_this(), std::move(call),
                                                                          projectId, true);
}

void PlotThreadActions::_refresh(state::Ref& ref, Uuid projectId) {
  ref.invalidate(plotThreadsProvider(std::optional<Uuid>(projectId)));
  ref.invalidate(plotThreadCellsProvider(std::optional<Uuid>(projectId)));
}

void registerPlotThreadUpdates() {
  // Both targets get a refresh function here, and the rule below names the same two, once with the
  // scope of all projects and once with a single project. A new target in the rule needs its own
  // install line.
  installUpdateTargetRefresh(UpdateTarget::plotThreads, refreshOf(plotThreadsProvider));
  installUpdateTargetRefresh(UpdateTarget::plotThreadCells, refreshOf(plotThreadCellsProvider));
  registerProjectUpdateRule(QStringLiteral("plotThread"),
                            {{{UpdateTarget::plotThreads, TargetScope::all}, {UpdateTarget::plotThreadCells, TargetScope::all}},
                             {{UpdateTarget::plotThreads, TargetScope::project}, {UpdateTarget::plotThreadCells, TargetScope::project}},
                             QStringLiteral("Plot thread")});
}

}  // namespace qv
