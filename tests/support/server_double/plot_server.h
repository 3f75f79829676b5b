#pragma once

// A stateful plot planner behind the server double: the plots of one project with their books, parts,
// chapters and scenes, and the project's plot threads with their cells. Creates assign ids. It
// answers the "plot" and "plotThread" calls the studio's plot store and plot grid make.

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
