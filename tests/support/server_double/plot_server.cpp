/*
 * Puts a gate in front of the plot and plot-thread calls and leaves the real answers to
 * LocalBacking. The constructor registers one gate per method name; a gate yields a dropped reply,
 * a 500, or nothing, in which case the backing answers. Gates and public methods share one State,
 * so setReachable and failMethod act on calls that arrive later. The getters and setters work on
 * the backing with the project id fixed at construction.
 */
#include "tests/support/server_double/plot_server.h"

#include "tests/support/server_double/local_backing.h"

#include "platform/json/json.h"

#include <map>

namespace qvtest {

using qv::Json;

struct PlotServer::State {
  std::string projectId;
  LocalBacking* backing = nullptr;
  bool reachable = true;
  std::map<QString, int> failures;
};

namespace {

using Reply = FakeServer::Reply;

// The plot calls the studio's plot store makes.
constexpr const char* kPlotCalls[] = {
    "getPlotsForProject",         "getPlotsForBook",          "getPlot",
    "createPlotFromRequest",      "updatePlot",               "deletePlot",
    "deletePlotBook",             "deletePlotPart",           "deletePlotChapter",
    "deletePlotScene",            "createPlotBookFromRequest", "createPlotPartFromRequest",
    "createPlotChapterFromRequest", "createPlotSceneFromRequest", "updatePlotBook",
    "updatePlotPart",             "updatePlotChapter",        "updatePlotScene",
    "assignChapterToPart"};
// The plot-thread calls of the plot grid.
constexpr const char* kThreadCalls[] = {"listThreads", "getCells",   "createThread",
                                        "updateThread", "deleteThread", "setCell"};

}  // namespace

PlotServer::PlotServer(FakeServer& server, const QString& projectId) : m_state(std::make_shared<State>()) {
  m_state->projectId = projectId.toStdString();
  // The gates are handed to the backing, so they hold the state weakly: once this object is gone
  // the lock fails and the call gets a 500, and the routes do not keep the state alive.
  const std::weak_ptr<State> weak = m_state;
  // Plots and threads are the local server's: the same trees, orders and cascades.
  LocalBacking& backing = LocalBacking::of(server);
  backing.ensureProject(projectId);
  m_state->backing = &backing;
  auto route = [&](const QString& endpoint, const char* method) {
    const QString name = QString::fromLatin1(method);
    backing.route(endpoint, name, [weak, name](const FakeServer::Call&) -> std::optional<Reply> {
      auto state = weak.lock();
      if (!state) return Reply::statusOnly(500);
      // Tested before the failure count, so a dropped call uses up no failure: after
      // failMethod("getPlot", 2), calls made while unreachable leave the 2 in place.
      if (!state->reachable) return Reply::dropped();
      // Indexing adds a 0 for a method never told to fail, and the reference makes the decrement
      // stick.
      if (int& left = state->failures[name]; left > 0) {
        --left;
        return Reply::statusOnly(500, "{\"message\":\"server trouble\"}");
      }
      return std::nullopt;
    });
  };
  for (const char* method : kPlotCalls) route(QStringLiteral("plot"), method);
  for (const char* method : kThreadCalls) route(QStringLiteral("plotThread"), method);
}

PlotServer::~PlotServer() = default;

Json PlotServer::plots() const {
  Json args = Json::object();
  args["projectId"] = m_state->projectId;
  args["includeArchived"] = true;
  // A refused call reads as an empty array, the same as a project with no plots.
  return m_state->backing->call(QStringLiteral("plot"), QStringLiteral("getPlotsForProject"), args).value_or(Json::array());
}
void PlotServer::setPlots(const Json& plots) {
  m_state->backing->putPlots(QString::fromStdString(m_state->projectId), plots);
}
Json PlotServer::threads() const { return listed("listThreads"); }
void PlotServer::setThreads(const Json& threads) {
  m_state->backing->putRecords(QStringLiteral("PlotThread"), QString::fromStdString(m_state->projectId), threads,
                               "projectId");
}
Json PlotServer::cells() const { return listed("getCells"); }
void PlotServer::setCells(const Json& cells) {
  m_state->backing->putRecords(QStringLiteral("PlotThreadCell"), QString::fromStdString(m_state->projectId), cells,
                               "threadId");
}

Json PlotServer::listed(const char* method) const {
  Json args = Json::object();
  args["projectId"] = m_state->projectId;
  return m_state->backing->call(QStringLiteral("plotThread"), QString::fromLatin1(method), args).value_or(Json::array());
}
void PlotServer::setReachable(bool reachable) { m_state->reachable = reachable; }
// Sets the count rather than adding to it: 3 and then 1 leaves one failure, and 0 clears it.
void PlotServer::failMethod(const QString& method, int times) { m_state->failures[method] = times; }

}  // namespace qvtest
