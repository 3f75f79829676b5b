#pragma once

// Tells when the studio's stream connection to the server comes back after it was lost (the server
// restarted, the network dropped, the connection was cut): whatever the studio holds open may have
// missed changes meanwhile. The first connection is not a return, unless attempts failed before it.

#include <QObject>
#include <QString>

namespace qv {

class Client;

class ServerReconnectWatch : public QObject {
  Q_OBJECT
 public:
  // Without a client it never tells.
  explicit ServerReconnectWatch(Client* client, QObject* parent = nullptr);

 signals:
  void reconnected();

 private:
  void onConnectAttempt(const QString& error);

  bool m_connected = false;
  bool m_lost = false;
};

}  // namespace qv
