#pragma once

// Endpoints of planning and world building.

#include "client/protocol/endpoint.h"

namespace qv {

class EndpointPlotThread : public Endpoint {
 public:
  explicit EndpointPlotThread(Client& caller) : Endpoint(caller, QStringLiteral("plotThread")) {}
};

class EndpointTask : public Endpoint {
 public:
  explicit EndpointTask(Client& caller) : Endpoint(caller, QStringLiteral("task")) {}
};

class EndpointWorldNodeMention : public Endpoint {
 public:
  explicit EndpointWorldNodeMention(Client& caller) : Endpoint(caller, QStringLiteral("worldNodeMention")) {}
};

class EndpointMindMap : public Endpoint {
 public:
  explicit EndpointMindMap(Client& caller) : Endpoint(caller, QStringLiteral("mindMap")) {}
};

class EndpointNote : public Endpoint {
 public:
  explicit EndpointNote(Client& caller) : Endpoint(caller, QStringLiteral("note")) {}
};

class EndpointPlanningFolder : public Endpoint {
 public:
  explicit EndpointPlanningFolder(Client& caller) : Endpoint(caller, QStringLiteral("planningFolder")) {}
};

class EndpointPlot : public Endpoint {
 public:
  explicit EndpointPlot(Client& caller) : Endpoint(caller, QStringLiteral("plot")) {}
};

class EndpointResearchBoard : public Endpoint {
 public:
  explicit EndpointResearchBoard(Client& caller) : Endpoint(caller, QStringLiteral("researchBoard")) {}
};

class EndpointTimeline : public Endpoint {
 public:
  explicit EndpointTimeline(Client& caller) : Endpoint(caller, QStringLiteral("timeline")) {}
};

class EndpointWorld : public Endpoint {
 public:
  explicit EndpointWorld(Client& caller) : Endpoint(caller, QStringLiteral("world")) {}
};

}  // namespace qv
