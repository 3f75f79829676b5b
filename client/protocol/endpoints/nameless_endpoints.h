#pragma once

// Endpoints the studio knows by name only: it calls none of their server methods.

#include "client/protocol/endpoint.h"

namespace qv {

class EndpointBuild : public Endpoint {
 public:
  explicit EndpointBuild(Client& caller) : Endpoint(caller, QStringLiteral("build")) {}
};

class EndpointCli : public Endpoint {
 public:
  explicit EndpointCli(Client& caller) : Endpoint(caller, QStringLiteral("cli")) {}
};

class EndpointPlugins : public Endpoint {
 public:
  explicit EndpointPlugins(Client& caller) : Endpoint(caller, QStringLiteral("plugins")) {}
};

class EndpointSshRelay : public Endpoint {
 public:
  explicit EndpointSshRelay(Client& caller) : Endpoint(caller, QStringLiteral("sshRelay")) {}
};

class EndpointGreeting : public Endpoint {
 public:
  explicit EndpointGreeting(Client& caller) : Endpoint(caller, QStringLiteral("greeting")) {}
};

}  // namespace qv
