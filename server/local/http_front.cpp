#include "server/local/http_front.h"

#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace qv::server {

struct HttpFront::Connection {
  QPointer<QTcpSocket> socket;
  QByteArray buffer;
  bool waiting = false;  // a request is being answered; the next one waits in the buffer
};

namespace {

QByteArray statusText(int status) {
  switch (status) {
    case 200: return "200 OK";
    case 400: return "400 Bad Request";
    case 401: return "401 Unauthorized";
    case 403: return "403 Forbidden";
    case 404: return "404 Not Found";
    case 405: return "405 Method Not Allowed";
    case 413: return "413 Payload Too Large";
    case 431: return "431 Request Header Fields Too Large";
    case 500: return "500 Internal Server Error";
    default: return QByteArray::number(status) + " Status";
  }
}

void writeReply(QTcpSocket* socket, const HttpReply& reply, bool close) {
  QByteArray head = "HTTP/1.1 " + statusText(reply.status) + "\r\nContent-Type: " + reply.contentType + "\r\n" +
                    "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n" +
                    "X-Content-Type-Options: nosniff\r\n";
  if (close) head += "Connection: close\r\n";
  socket->write(head + "\r\n" + reply.body);
  if (close) socket->disconnectFromHost();
}

}  // namespace

HttpFront::HttpFront(Handler handler, HttpLimits limits, const std::optional<QSslConfiguration>& tls, QObject* parent)
    : QObject(parent),
      m_handler(std::move(handler)),
      m_limits(limits),
      m_ws(new QWebSocketServer(QStringLiteral("quorvanta-local-server"), QWebSocketServer::NonSecureMode, this)) {
  if (tls) {
    // A connection is handed over once its handshake is done; what it carries is read decrypted, so the
    // websocket server on top of it needs no TLS of its own.
    auto* secure = new QSslServer(this);
    secure->setSslConfiguration(*tls);
    m_tcp = secure;
    connect(m_tcp, &QTcpServer::pendingConnectionAvailable, this, &HttpFront::onNewConnection);
  } else {
    m_tcp = new QTcpServer(this);
    connect(m_tcp, &QTcpServer::newConnection, this, &HttpFront::onNewConnection);
  }
  connect(m_ws, &QWebSocketServer::newConnection, this, [this] {
    while (QWebSocket* socket = m_ws->nextPendingConnection()) emit webSocketOpened(socket);
  });
}

HttpFront::~HttpFront() = default;

bool HttpFront::listen(const QHostAddress& address, quint16 port) { return m_tcp->listen(address, port); }
quint16 HttpFront::port() const { return m_tcp->serverPort(); }
QString HttpFront::errorString() const { return m_tcp->errorString(); }

void HttpFront::onNewConnection() {
  while (QTcpSocket* socket = m_tcp->nextPendingConnection()) {
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    connect(socket, &QTcpSocket::readyRead, this, [this, connection] { onReadable(connection); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void HttpFront::onReadable(const std::shared_ptr<Connection>& connection) {
  QTcpSocket* socket = connection->socket;
  if (!socket) return;
  if (connection->buffer.isEmpty()) {
    // A websocket upgrade goes to the websocket server with nothing of it read yet.
    const QByteArray head = socket->peek(qMin<qint64>(socket->bytesAvailable(), m_limits.maxHeaderBytes));
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end >= 0 && head.left(end).toLower().contains("\nupgrade: websocket")) {
      socket->disconnect(this);
      m_ws->handleConnection(socket);
      return;
    }
  }
  connection->buffer += socket->readAll();
  while (!connection->waiting) {
    const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
    if (end < 0) {
      if (connection->buffer.size() > m_limits.maxHeaderBytes) writeReply(socket, {431, {}}, true);
      return;
    }
    const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QHash<QByteArray, QByteArray> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    bool lengthOk = true;
    const qint64 length = headers.value("content-length", "0").toLongLong(&lengthOk);
    if (!lengthOk || length < 0 || headers.contains("transfer-encoding")) {
      writeReply(socket, {400, "Bad request framing"}, true);
      return;
    }
    if (length > m_limits.maxBodyBytes) {
      writeReply(socket, {413, {}}, true);
      return;
    }
    if (connection->buffer.size() < end + 4 + length) return;
    HttpRequest request;
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    request.authorization = headers.value("authorization");
    request.peer = socket->peerAddress();
    request.body = connection->buffer.mid(end + 4, length);
    connection->buffer.remove(0, end + 4 + length);
    if (request.method != "POST" && request.method != "GET") {
      writeReply(socket, {405, {}}, false);
      continue;
    }
    connection->waiting = true;
    QPointer<QTcpSocket> guard = socket;
    m_handler(request, [this, guard, connection](HttpReply reply) {
      if (!guard) return;
      writeReply(guard, reply, false);
      connection->waiting = false;
      if (!connection->buffer.isEmpty()) {
        QTimer::singleShot(0, this, [this, guard, connection] {
          if (guard) onReadable(connection);
        });
      }
    });
  }
}

}  // namespace qv::server
