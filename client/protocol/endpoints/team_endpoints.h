#pragma once

// Endpoints of teams, notifications, activity and quests.

#include "client/protocol/endpoint.h"

namespace qv {

class EndpointActivityLog : public Endpoint {
 public:
  explicit EndpointActivityLog(Client& caller) : Endpoint(caller, QStringLiteral("activityLog")) {}
};

class EndpointNotifications : public Endpoint {
 public:
  explicit EndpointNotifications(Client& caller) : Endpoint(caller, QStringLiteral("notifications")) {}
};

class EndpointTeam : public Endpoint {
 public:
  explicit EndpointTeam(Client& caller) : Endpoint(caller, QStringLiteral("team")) {}
};

class EndpointCollaborator : public Endpoint {
 public:
  explicit EndpointCollaborator(Client& caller) : Endpoint(caller, QStringLiteral("collaborator")) {}
};

class EndpointQuest : public Endpoint {
 public:
  explicit EndpointQuest(Client& caller) : Endpoint(caller, QStringLiteral("quest")) {}
};

}  // namespace qv
