#include "server/local/http_front.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace qv::server {

namespace {

// What Qt keeps of a connection's incoming bytes before it stops reading from the network: a request's
// headers fit, and a body moves on into the connection's buffer as it comes. A connection that is being
// refused is not read from again, so this is the most of a refused body the server takes.
constexpr qint64 kSocketReadBuffer = 256 * 1024;
// A refused connection is closed this long after its answer is written, so the peer can read the answer
// before the close (a close with unread bytes resets the connection).
constexpr int kRefusedLingerMs = 1000;

}  // namespace

struct HttpFront::Connection {
  enum class Phase { idle, header, body, answering };
  QPointer<QTcpSocket> socket;
  QByteArray buffer;
  Phase phase = Phase::idle;
  bool closing = false;  // refused: nothing more is read, and the connection closes once answered
  QElapsedTimer phaseStarted;
  QElapsedTimer lastByte;
  QTimer* timer = nullptr;  // the phase's time-out; a child of the socket
  // The request whose headers are in, while its body comes.
  HttpRequest request;
  // Refused already: the body is dropped as it comes, then this is the answer.
  std::optional<HttpReply> afterBody;
  qsizetype bodyAt = 0;
  qint64 length = 0;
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
    case 408: return "408 Request Timeout";
    case 413: return "413 Payload Too Large";
    case 431: return "431 Request Header Fields Too Large";
    case 500: return "500 Internal Server Error";
    case 503: return "503 Service Unavailable";
    default: return QByteArray::number(status) + " Status";
  }
}

HttpReply plain(int status, const QString& text) { return {status, text.toUtf8(), "text/plain; charset=utf-8"}; }

void writeReply(QTcpSocket* socket, const HttpReply& reply, bool close) {
  QByteArray head = "HTTP/1.1 " + statusText(reply.status) + "\r\nContent-Type: " + reply.contentType + "\r\n" +
                    "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n" +
                    "X-Content-Type-Options: nosniff\r\n";
  // A page shows only what it holds: no script or frame, forms posted only back to this server, only
  // its own styles and pictures.
  if (reply.contentType.startsWith("text/html")) {
    head += "Content-Security-Policy: default-src 'none'; img-src https: http: data:; style-src 'unsafe-inline'; "
            "base-uri 'none'; form-action 'self'; frame-ancestors 'none'\r\n"
            "Referrer-Policy: no-referrer\r\n";
  }
  if (close) head += "Connection: close\r\n";
  socket->write(head + "\r\n" + reply.body);
}

bool isToken(const QByteArray& method) {
  if (method.isEmpty()) return false;
  for (const char c : method) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// What a request asked for, as a failure line names it. Never its path: an upload's address is what
// reads the upload, and a page's may carry a code.
QString requestKind(const HttpRequest& request) {
  if (request.method == "POST") return QStringLiteral("A call");
  const qsizetype query = request.path.indexOf('?');
  const QByteArray path = query < 0 ? request.path : request.path.left(query);
  if (path.left(path.lastIndexOf('/') + 1).endsWith("/uploads/")) return QStringLiteral("A read of an upload");
  return QStringLiteral("A read of a page");
}

// A Content-Length value: digits only, at most 18 of them (no overflow).
std::optional<qint64> lengthOf(const QByteArray& value) {
  if (value.isEmpty() || value.size() > 18) return std::nullopt;
  qint64 out = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    out = out * 10 + (c - '0');
  }
  return out;
}

}  // namespace

HttpReply internalFailureReply(const QString& what) {
  const QString id = QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
  qWarning("Request failed [%s]: %s", qPrintable(id), qPrintable(what));
  return plain(500, QStringLiteral("The server failed on this request (failure %1). Its log says more.").arg(id));
}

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
    const QString peer = socket->peerAddress().toString();
    if (m_open >= m_limits.maxConnections || m_openByPeer.value(peer) >= m_limits.maxConnectionsPerPeer) {
      writeReply(socket, plain(503, QStringLiteral("The server has too many open connections; try again shortly")), true);
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      socket->disconnectFromHost();
      // A peer that never reads its answer does not keep the socket either.
      QTimer::singleShot(kRefusedLingerMs, socket, [socket] { socket->abort(); });
      continue;
    }
    ++m_open;
    ++m_openByPeer[peer];
    // Counted until the socket is gone, also while a websocket uses it.
    connect(socket, &QObject::destroyed, this, [this, peer] {
      --m_open;
      if (--m_openByPeer[peer] <= 0) m_openByPeer.remove(peer);
    });
    socket->setReadBufferSize(kSocketReadBuffer);
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    connection->timer = new QTimer(socket);
    connection->timer->setSingleShot(true);
    connection->phaseStarted.start();
    connection->lastByte.start();
    Connection* raw = connection.get();
    connect(connection->timer, &QTimer::timeout, socket, [this, raw] {
      if (!raw->socket) return;
      if (raw->phase == Connection::Phase::idle || raw->closing) {
        raw->socket->abort();
        return;
      }
      // Half a request that stopped coming.
      raw->closing = false;
      writeReply(raw->socket, plain(408, raw->phase == Connection::Phase::header
                                             ? QStringLiteral("The request's headers did not arrive in time")
                                             : QStringLiteral("The request's body did not arrive in time")),
                 true);
      raw->closing = true;
      raw->socket->disconnectFromHost();
      raw->timer->start(kRefusedLingerMs);
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, connection] { onReadable(connection); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    armTimer(connection);
  }
}

void HttpFront::armTimer(const std::shared_ptr<Connection>& connection) {
  using Phase = Connection::Phase;
  auto remaining = [](const QElapsedTimer& since, std::chrono::milliseconds limit) {
    return std::max<qint64>(0, qint64(limit.count()) - since.elapsed());
  };
  switch (connection->phase) {
    case Phase::idle: connection->timer->start(int(remaining(connection->phaseStarted, m_limits.idleTimeout))); break;
    case Phase::header:
      connection->timer->start(int(remaining(connection->phaseStarted, m_limits.headerTimeout)));
      break;
    case Phase::body:
      connection->timer->start(int(std::min(remaining(connection->phaseStarted, m_limits.bodyTimeout),
                                            remaining(connection->lastByte, m_limits.bodyIdleTimeout))));
      break;
    case Phase::answering: connection->timer->stop(); break;
  }
}

void HttpFront::refuse(const std::shared_ptr<Connection>& connection, const HttpReply& reply) {
  QTcpSocket* socket = connection->socket;
  if (!socket) return;
  writeReply(socket, reply, true);
  connection->closing = true;
  connection->buffer.clear();
  socket->disconnectFromHost();
  connection->timer->start(kRefusedLingerMs);
}

void HttpFront::onReadable(const std::shared_ptr<Connection>& connection) {
  using Phase = Connection::Phase;
  QTcpSocket* socket = connection->socket;
  if (!socket || connection->closing) return;
  if (connection->buffer.isEmpty() && connection->phase == Phase::idle) {
    // A websocket upgrade goes to the websocket server with nothing of it read yet.
    const QByteArray head = socket->peek(qMin<qint64>(socket->bytesAvailable(), m_limits.maxHeaderBytes));
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end >= 0 && head.left(end).toLower().contains("\nupgrade: websocket")) {
      socket->disconnect(this);
      connection->timer->stop();
      delete connection->timer;
      connection->timer = nullptr;
      socket->setReadBufferSize(0);
      m_ws->handleConnection(socket);
      return;
    }
  }
  // While a request is answered the next one waits in the socket, whose buffer is bounded.
  if (connection->phase != Phase::answering && socket->bytesAvailable() > 0) {
    const QByteArray in = socket->readAll();
    m_bytesRead += in.size();
    connection->buffer += in;
    connection->lastByte.restart();
    if (connection->phase == Phase::idle) {
      connection->phase = Phase::header;
      connection->phaseStarted.restart();
    }
  }
  while (connection->phase != Phase::answering && !connection->closing) {
    if (connection->phase == Phase::idle) {
      if (connection->buffer.isEmpty()) break;
      connection->phase = Phase::header;
      connection->phaseStarted.restart();
    }
    if (connection->phase == Phase::header) {
      const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
      if (end < 0 || end > m_limits.maxHeaderBytes) {
        if (end > m_limits.maxHeaderBytes || connection->buffer.size() > m_limits.maxHeaderBytes) {
          return refuse(connection, plain(431, QStringLiteral("The request's headers are too large")));
        }
        break;
      }
      const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
      const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
      if (requestLine.size() != 3 || !isToken(requestLine[0]) || !requestLine[1].startsWith('/') ||
          !requestLine[2].startsWith("HTTP/1.")) {
        return refuse(connection, plain(400, QStringLiteral("Bad request line")));
      }
      QHash<QByteArray, QByteArray> headers;
      std::optional<qint64> length = 0;
      int lengths = 0;
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) return refuse(connection, plain(400, QStringLiteral("Bad request framing")));
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "content-length") {
          ++lengths;
          length = lengthOf(value);
        }
        headers.insert(name, value);
      }
      if (!length || lengths > 1 || headers.contains("transfer-encoding")) {
        return refuse(connection, plain(400, QStringLiteral("Bad request framing")));
      }
      if (*length > m_limits.maxBodyBytes) {
        return refuse(connection, plain(413, QStringLiteral("The request is too large for this server (at most %1 MB)")
                                                 .arg(m_limits.maxBodyBytes / (1024 * 1024))));
      }
      HttpRequest request;
      request.method = requestLine[0];
      request.path = requestLine[1];
      request.authorization = headers.value("authorization");
      request.peer = socket->peerAddress();
      request.connection = socket;
      if (request.method != "POST" && request.method != "GET") {
        return refuse(connection, plain(405, QStringLiteral("Only POST and GET are served")));
      }
      if (*length > 0 && m_bodyCheck) {
        std::optional<Refusal> refusal;
        try {
          refusal = m_bodyCheck(request, *length);
        } catch (const std::exception& e) {
          refusal = Refusal{internalFailureReply(QStringLiteral("checking a request's size: ") + QString::fromUtf8(e.what()))};
        }
        if (refusal && !refusal->afterBody) return refuse(connection, refusal->reply);
        if (refusal) connection->afterBody = std::move(refusal->reply);
      }
      connection->request = std::move(request);
      connection->bodyAt = end + 4;
      connection->length = *length;
      connection->phase = Phase::body;
      connection->phaseStarted.restart();
    }
    if (connection->phase == Phase::body && connection->afterBody) {
      // Dropped as it comes: the buffer never holds more of it than one read.
      const qint64 here = std::min<qint64>(connection->length, connection->buffer.size() - connection->bodyAt);
      connection->buffer.remove(connection->bodyAt, here);
      connection->length -= here;
      if (connection->length > 0) break;
      connection->buffer.remove(0, connection->bodyAt);
      writeReply(socket, *connection->afterBody, false);
      connection->afterBody.reset();
      connection->request = {};
      connection->phase = Phase::idle;
      connection->phaseStarted.restart();
      continue;
    }
    if (connection->phase == Phase::body) {
      if (connection->buffer.size() < connection->bodyAt + connection->length) break;
      HttpRequest request = std::move(connection->request);
      request.body = connection->buffer.mid(connection->bodyAt, connection->length);
      connection->buffer.remove(0, connection->bodyAt + connection->length);
      connection->request = {};
      connection->phase = Phase::answering;
      connection->timer->stop();
      QPointer<QTcpSocket> guard = socket;
      auto answered = std::make_shared<bool>(false);
      auto answer = [this, guard, connection, answered](HttpReply reply) {
        if (*answered) return;
        *answered = true;
        if (!guard) return;
        writeReply(guard, reply, false);
        connection->phase = Phase::idle;
        connection->phaseStarted.restart();
        armTimer(connection);
        if (!connection->buffer.isEmpty() || guard->bytesAvailable() > 0) {
          QTimer::singleShot(0, this, [this, guard, connection] {
            if (guard) onReadable(connection);
          });
        }
      };
      try {
        m_handler(request, answer);
      } catch (const std::exception& e) {
        answer(internalFailureReply(requestKind(request) + QStringLiteral(": ") + QString::fromUtf8(e.what())));
      } catch (...) {
        answer(internalFailureReply(requestKind(request) + QStringLiteral(": an unknown exception")));
      }
      // Answered at once: the loop goes on with the next request in the buffer.
      if (connection->phase == Phase::answering) return;
    }
  }
  if (connection->phase != Phase::answering && !connection->closing) armTimer(connection);
}

}  // namespace qv::server
