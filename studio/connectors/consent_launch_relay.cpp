/*
 * Passes a consent address from a newly started process to a running one over a local socket, as
 * one encoded line with a newline at its end. handOver must use the same server name that the
 * receiver listens on. On the receiving side onConnection reads one line per connection, closes
 * the socket, checks the address again and delivers it to ConsentLaunchInbox. No reply is sent, so
 * the sender learns only that its bytes were written.
 */
#include "studio/connectors/consent_launch_relay.h"

#include "studio/connectors/oauth_consent_request.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace qv {

namespace {

// An address is short; a peer that sends more is not a studio.
constexpr qint64 kMaxMessageBytes = 4096;

}  // namespace

ConsentLaunchRelay::ConsentLaunchRelay(QString serverName, QObject* parent) : QObject(parent), m_name(std::move(serverName)) {}

ConsentLaunchRelay::~ConsentLaunchRelay() = default;

QString ConsentLaunchRelay::defaultServerName(const QString& configuration) {
#ifdef Q_OS_UNIX
  const QByteArray user = QByteArray::number(qulonglong(::getuid()));
#else
  const QByteArray user = qgetenv("USERNAME");
#endif
  // The newline keeps the two parts apart: user 1 with configuration "23" and user 12 with "3"
  // would otherwise hash the same text.
  const QByteArray key = user + '\n' + configuration.toUtf8();
  return QStringLiteral("quorvanta-studio-") +
         QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

bool ConsentLaunchRelay::handOver(const QString& serverName, const QUrl& address, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(address.toEncoded() + '\n');
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  return true;
}

bool ConsentLaunchRelay::listen() {
  {
    // The probe comes before removeServer, which on Unix deletes the socket file and would cut a
    // running studio off from later launches.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(200)) return false;  // another studio of this user takes them
  }
  // A name left behind by a studio that ended without closing it.
  QLocalServer::removeServer(m_name);
  m_server = new QLocalServer(this);
  // Only this user's processes may hand over an address.
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  connect(m_server, &QLocalServer::newConnection, this, &ConsentLaunchRelay::onConnection);
  return m_server->listen(m_name);
}

void ConsentLaunchRelay::onConnection() {
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [socket] {
      if (socket->bytesAvailable() > kMaxMessageBytes) {
        socket->abort();
        return;
      }
      // readyRead can fire with only part of the line there; the bytes stay buffered until a later
      // signal completes it.
      if (!socket->canReadLine()) return;
      const QByteArray line = socket->readLine(kMaxMessageBytes).trimmed();
      socket->disconnectFromServer();
      const QUrl address = QUrl::fromEncoded(line, QUrl::StrictMode);
      if (address.isValid() && OAuthConsentRequest::fromUri(address)) ConsentLaunchInbox::instance().deliver(address);
    });
  }
}

}  // namespace qv
