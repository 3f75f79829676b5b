#pragma once

// A plot planner behind the server double. The plots of one project, with their books, parts, chapters
// and scenes, are the local server's in memory (LocalBacking), which answers the "plot" calls of the
// studio's plot store. The project's plot threads and their cells stay with the double, since the grid's
// tests script the scenes the cells name: it answers the "plotThread" calls the plot grid makes.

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
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace qvtest
