#pragma once

// The callers of the three sign-in modules. A module endpoint's wire name is the module's name, a dot
// and the endpoint's name ("authCore.status").

#include "client/protocol/endpoint.h"
#include "platform/async/task_fwd.h"

#include <vector>

namespace qv {

class ModuleCaller {
 public:
  ModuleCaller(Client& client, QString name) : m_client(client), m_name(std::move(name)) {}
  virtual ~ModuleCaller() = default;
  ModuleCaller(const ModuleCaller&) = delete;
  ModuleCaller& operator=(const ModuleCaller&) = delete;
  const QString& name() const { return m_name; }
  Client& client() const { return m_client; }
  virtual std::vector<Endpoint*> endpoints() { return {}; }

 protected:
  QString endpointName(const char* endpoint) const { return m_name + u'.' + QLatin1String(endpoint); }

 private:
  Client& m_client;
  QString m_name;
};

// The e-mail sign-in module has no endpoints of its own: its e-mail endpoint is the client's emailIdp.
class EmailAuthModuleCaller : public ModuleCaller {
 public:
  explicit EmailAuthModuleCaller(Client& client);
};

class LegacyAuthModuleCaller : public ModuleCaller {
 public:
  explicit LegacyAuthModuleCaller(Client& client);
  std::vector<Endpoint*> endpoints() override { return {&admin, &apple, &email, &firebase, &google, &status, &user}; }
  Endpoint admin, apple, email, firebase, google, status, user;
};

class AuthCoreStatusEndpoint : public Endpoint {
 public:
  AuthCoreStatusEndpoint(Client& caller, QString name) : Endpoint(caller, std::move(name)) {}
  QCoro::Task<bool> isSignedIn();
  QCoro::Task<void> signOutDevice();
};

class AuthCoreModuleCaller : public ModuleCaller {
 public:
  explicit AuthCoreModuleCaller(Client& client);
  std::vector<Endpoint*> endpoints() override { return {&status, &userProfileInfo}; }
  AuthCoreStatusEndpoint status;
  Endpoint userProfileInfo;
};

struct Modules {
  explicit Modules(Client& client) : emailAuth(client), legacyAuth(client), authCore(client) {}
  EmailAuthModuleCaller emailAuth;
  LegacyAuthModuleCaller legacyAuth;
  AuthCoreModuleCaller authCore;
};

}  // namespace qv
