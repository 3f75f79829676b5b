#pragma once

#include <QString>

namespace qv {

class Client;

// One server endpoint: its wire name and the client that makes its calls. Stateless, so any number of
// calls on one endpoint may be in flight at once.
class Endpoint {
 public:
  Endpoint(Client& caller, QString name) : m_caller(caller), m_name(std::move(name)) {}
  virtual ~Endpoint() = default;
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;

  const QString& name() const { return m_name; }
  Client& caller() const { return m_caller; }

 private:
  Client& m_caller;
  const QString m_name;
};

}  // namespace qv
