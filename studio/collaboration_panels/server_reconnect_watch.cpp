#include "studio/collaboration_panels/server_reconnect_watch.h"

#include "client/protocol/client.h"
#include "client/protocol/streams/method_stream_manager.h"

namespace qv {

ServerReconnectWatch::ServerReconnectWatch(Client* client, QObject* parent) : QObject(parent) {
  if (!client) return;
  MethodStreamManager& streams = client->streams();
  m_connected = streams.isConnected();
  connect(&streams, &MethodStreamManager::connectAttemptFinished, this, &ServerReconnectWatch::onConnectAttempt);
}

void ServerReconnectWatch::onConnectAttempt(const QString& error) {
  if (!error.isEmpty()) {
    // A failed attempt counts as a loss even before the first connection: what was loaded meanwhile
    // may have failed too.
    m_lost = true;
    m_connected = false;
    return;
  }
  // A connection is only attempted once the one before it ended, so a success after an earlier one
  // is a return, whether or not the attempts in between failed.
  const bool back = m_lost || m_connected;
  m_connected = true;
  m_lost = false;
  if (back) emit reconnected();
}

}  // namespace qv
