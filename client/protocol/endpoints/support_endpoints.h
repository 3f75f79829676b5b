#pragma once

// Endpoints of support, releases and administration.

#include "client/protocol/endpoint.h"

namespace qv {

class EndpointAdmin : public Endpoint {
 public:
  explicit EndpointAdmin(Client& caller) : Endpoint(caller, QStringLiteral("admin")) {}
};

class EndpointBugReport : public Endpoint {
 public:
  explicit EndpointBugReport(Client& caller) : Endpoint(caller, QStringLiteral("bugReport")) {}
};

class EndpointDownloadAccess : public Endpoint {
 public:
  explicit EndpointDownloadAccess(Client& caller) : Endpoint(caller, QStringLiteral("downloadAccess")) {}
};

class EndpointReleases : public Endpoint {
 public:
  explicit EndpointReleases(Client& caller) : Endpoint(caller, QStringLiteral("releases")) {}
};

class EndpointSupportTicket : public Endpoint {
 public:
  explicit EndpointSupportTicket(Client& caller) : Endpoint(caller, QStringLiteral("supportTicket")) {}
};

class EndpointSupportTicketPublic : public Endpoint {
 public:
  explicit EndpointSupportTicketPublic(Client& caller) : Endpoint(caller, QStringLiteral("supportTicketPublic")) {}
};

}  // namespace qv
