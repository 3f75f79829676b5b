#pragma once

// A plot planner behind the server double: the plots of one project, with their books, parts, chapters and
// scenes, and the project's plot threads with their cells, kept by the local server in memory
// (LocalBacking), which answers the "plot" calls of the studio's plot store and the "plotThread" calls of
// the plot grid. A cell names a scene of the manuscript the same double holds (ProjectTreeServer).

#include "platform/json/json_fwd.h"
#include "tests/support/server_double/fake_server.h"

#include <QString>

#include <memory>

namespace qvtest {

class PlotServer {
 public:
  PlotServer(FakeServer& server, const QString& projectId);
  ~PlotServer();

  // The plots as the server holds them (record JSON, children nested).
  qv::Json plots() const;
  void setPlots(const qv::Json& plots);
  qv::Json threads() const;
  void setThreads(const qv::Json& threads);
  qv::Json cells() const;
  void setCells(const qv::Json& cells);
  // While unreachable every call is dropped, as when the network is down.
  void setReachable(bool reachable);
  // The next `times` calls of the method fail with a 500.
  void failMethod(const QString& method, int times = 1);

 private:
  qv::Json listed(const char* method) const;
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace qvtest
