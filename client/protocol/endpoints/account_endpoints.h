#pragma once

// Endpoints of the account and its settings.

#include "client/protocol/endpoint.h"

namespace qv {

class EndpointAuthor : public Endpoint {
 public:
  explicit EndpointAuthor(Client& caller) : Endpoint(caller, QStringLiteral("author")) {}
};

class EndpointBackup : public Endpoint {
 public:
  explicit EndpointBackup(Client& caller) : Endpoint(caller, QStringLiteral("backup")) {}
};

class EndpointCloudStorage : public Endpoint {
 public:
  explicit EndpointCloudStorage(Client& caller) : Endpoint(caller, QStringLiteral("cloudStorage")) {}
};

class EndpointColorScheme : public Endpoint {
 public:
  explicit EndpointColorScheme(Client& caller) : Endpoint(caller, QStringLiteral("colorScheme")) {}
};

class EndpointConnectorOAuth : public Endpoint {
 public:
  explicit EndpointConnectorOAuth(Client& caller) : Endpoint(caller, QStringLiteral("connectorOAuth")) {}
};

class EndpointNotificationPreferences : public Endpoint {
 public:
  explicit EndpointNotificationPreferences(Client& caller) : Endpoint(caller, QStringLiteral("notificationPreferences")) {}
};

class EndpointUserApiKeys : public Endpoint {
 public:
  explicit EndpointUserApiKeys(Client& caller) : Endpoint(caller, QStringLiteral("userApiKeys")) {}
};

}  // namespace qv
