/*
 * Answers HTTP calls and websocket streams on one loopback port with replies a test has scripted.
 * onReadable passes upgrade requests to the websocket server and cuts other input into whole
 * requests; serve records each call and chooses its reply, which deliver delays or withholds and
 * answer writes. A connection's busy flag holds back its next request until the current one is
 * answered, so replies keep the order of the requests. Websocket frames arrive in onText, which
 * records stream openings that a test can later push to or close.
 */
#include "tests/support/server_double/fake_server.h"

#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

namespace qvtest {

// The parsing state of one socket. `buffer` holds bytes read but not yet served; `busy` is set
// from the moment a request is handed to serve until its reply is written.
struct FakeServer::Connection {
  QPointer<QTcpSocket> socket;
  QByteArray buffer;
  bool busy = false;
};

namespace {

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

std::string str(const QString& s) { return s.toStdString(); }

}  // namespace

FakeServer::FakeServer(QObject* parent)
    : QObject(parent),
      m_tcp(new QTcpServer(this)),
      m_wsServer(new QWebSocketServer(QStringLiteral("double"), QWebSocketServer::NonSecureMode, this)) {
  m_tcp->listen(QHostAddress::LocalHost, 0);
  connect(m_tcp, &QTcpServer::newConnection, this, &FakeServer::onNewConnection);
  // The websocket server does not listen itself: it gets its sockets from onReadable, which is how
  // both protocols share one port.
  connect(m_wsServer, &QWebSocketServer::newConnection, this, &FakeServer::onWebSocket);
}

FakeServer::~FakeServer() {
  // Calls that found no reply fail the running test here, at the end of the double's life. Any
  // entry in m_unansweredAllowed turns the whole check off.
  if (m_unanswered.isEmpty() || !m_unansweredAllowed.isEmpty()) return;
  QStringList calls = m_unanswered;
  calls.removeDuplicates();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!test) return;  // a benchmark's double: there is no test to fail
  ADD_FAILURE() << "the server double answered null to calls nobody scripted in " << test->test_suite_name() << "."
                << test->name() << ": " << str(calls.join(QLatin1Char(' ')));
}

quint16 FakeServer::port() const { return m_tcp->serverPort(); }

QUrl FakeServer::apiUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port())); }

// Replies for the same endpoint and method queue up, and each is used once, in order, ahead of any
// handler for that pair.
void FakeServer::expect(const QString& endpoint, const QString& method, Reply reply) {
  m_scripted[{endpoint, method}].push_back(std::move(reply));
}

// Stays in force for every matching call; a second handler for the same pair replaces the first.
void FakeServer::handle(const QString& endpoint, const QString& method, std::function<Reply(const Call&)> handler) {
  m_handlers[{endpoint, method}] = std::move(handler);
}

// The handler gets a callback instead of returning a reply, so a test can hold a call open and
// answer it when it chooses. It takes precedence over a plain handler for the same pair.
void FakeServer::handleLater(const QString& endpoint, const QString& method,
                             std::function<void(const Call&, Answer)> handler) {
  m_laterHandlers[{endpoint, method}] = std::move(handler);
}

QList<FakeServer::Call> FakeServer::callsOf(const QString& endpoint, const QString& method) const {
  QList<Call> out;
  for (const Call& c : m_calls) {
    if (c.endpoint == endpoint && c.method == method) out << c;
  }
  return out;
}

void FakeServer::onNewConnection() {
  while (QTcpSocket* socket = m_tcp->nextPendingConnection()) {
    ++m_tcpConnections;
    auto* connection = new Connection{socket, {}, false};
    connect(socket, &QTcpSocket::readyRead, this, [this, connection] { onReadable(connection); });
    connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_closedConnections; });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [connection] { delete connection; });
  }
}

void FakeServer::onReadable(Connection* connection) {
  QTcpSocket* socket = connection->socket;
  if (!socket) return;
  if (connection->buffer.isEmpty()) {
    // Peek first: a websocket upgrade must reach the websocket server unread.
    const QByteArray head = socket->peek(socket->bytesAvailable());
    const qsizetype end = head.indexOf("\r\n\r\n");
    // The bytes stay unread in the socket, so the next readyRead sees the head from its start
    // again.
    if (end < 0) return;
    if (head.left(end).toLower().contains("upgrade: websocket")) {
      // From here the websocket server reads this socket, and onReadable must not take its bytes.
      // This also drops the handler that counts closed connections, so upgraded sockets are not in
      // that count.
      socket->disconnect(this);
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      m_wsServer->handleConnection(socket);
      return;
    }
  }
  connection->buffer += socket->readAll();
  while (!connection->busy) {
    const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
    QHash<QByteArray, QByteArray> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = headers.value("content-length", "0").toLongLong();
    // The body may still be on its way: with the head ending at 100 and a length of 20, the
    // request is whole at 124 bytes, the four extra being the blank line's separator.
    if (connection->buffer.size() < end + 4 + length) return;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QByteArray body = connection->buffer.mid(end + 4, length);
    connection->buffer.remove(0, end + 4 + length);
    // Set before serve, which may answer at once and clear it again; the loop then goes on with
    // the next buffered request.
    connection->busy = true;
    serve(connection, requestLine.value(1), headers, body);
  }
}

// The first match wins: token check, scripted reply, later handler, plain handler, token renewal,
// then the two catch-alls. A call that none of them takes gets a default Reply and is noted for
// the destructor.
void FakeServer::serve(Connection* connection, const QByteArray& path, const QHash<QByteArray, QByteArray>& headers,
                       const QByteArray& body) {
  Call call;
  // Drops the leading slash only, so a query stays part of the endpoint.
  call.endpoint = QString::fromUtf8(path.mid(1));
  call.raw = body;
  if (headers.contains("authorization")) call.authorization = headers.value("authorization");
  call.contentType = headers.value("content-type");
  call.contentLength = headers.value("content-length");
  QString refreshToken;
  // A body that is not JSON, or names no method, leaves the method empty; the call is still
  // recorded and can be scripted under an empty method.
  try {
    const qv::Json json = qv::parseJson(body);
    if (json.is_object() && json.contains("method") && json["method"].is_string()) {
      call.method = QString::fromStdString(json["method"].get<std::string>());
    }
    if (json.is_object() && json.contains("refreshToken") && json["refreshToken"].is_string()) {
      refreshToken = QString::fromStdString(json["refreshToken"].get<std::string>());
    }
  } catch (...) {
  }
  // Recorded before the token check, so refused calls are listed too.
  m_calls << call;

  const bool renewal = call.endpoint == u"jwtRefresh";
  Reply reply;
  auto& scripted = m_scripted[{call.endpoint, call.method}];
  int heldMs = 0;
  // A hand-on entry gives no reply of its own: it lends its delay to this call and lets the
  // handlers answer. The entry queued behind it is kept for the next call.
  const bool handedOnNow = !scripted.empty() && scripted.front().handOn;
  if (handedOnNow) {
    heldMs = scripted.front().delayMs;
    scripted.pop_front();
  }
  const auto held = [heldMs](Reply r) {
    // The longer delay wins, they are not added: 200 and 50 give 200.
    r.delayMs = std::max(r.delayMs, heldMs);
    return r;
  };
  // Renewal is exempt, since a client whose token is no longer valid must still be able to get a
  // new one. A refused call leaves an ordinary scripted reply queued for the retry, but a hand-on
  // entry is already spent.
  if (!m_validTokens.isEmpty() && !renewal &&
      (!call.authorization ||
       !m_validTokens.contains(QString::fromUtf8(call.authorization->mid(7))) ||
       !call.authorization->startsWith("Bearer "))) {
    reply = Reply::statusOnly(401);
  } else if (!handedOnNow && !scripted.empty()) {
    reply = scripted.front();
    scripted.pop_front();
  } else if (auto later = m_laterHandlers.find({call.endpoint, call.method}); later != m_laterHandlers.end()) {
    // `connection` goes with its socket: while the socket is there, so is it.
    QPointer<FakeServer> self(this);
    QPointer<QTcpSocket> socket = connection->socket;
    later->second(call, [self, socket, connection, held](Reply r) {
      if (self && socket) self->deliver(socket, held(std::move(r)), connection);
    });
    // No reply yet: the connection stays busy until the handler calls back.
    return;
  } else if (auto it = m_handlers.find({call.endpoint, call.method}); it != m_handlers.end()) {
    reply = it->second(call);
  } else if (renewal && m_refresh) {
    reply = m_refresh(refreshToken);
  } else if (m_restLater) {
    QPointer<FakeServer> self(this);
    QPointer<QTcpSocket> socket = connection->socket;
    m_restLater(call, [self, socket, connection, held](Reply r) {
      if (self && socket) self->deliver(socket, held(std::move(r)), connection);
    });
    return;
  } else if (m_rest) {
    reply = m_rest(call);
  } else {
    m_unanswered << call.endpoint + QLatin1Char('.') + call.method;
  }
  deliver(connection->socket, held(std::move(reply)), connection);
}

void FakeServer::deliver(QPointer<QTcpSocket> socket, const Reply& reply, Connection* connection) {
  // A hanging reply leaves the socket open and the connection busy, so later requests on it are
  // not served either.
  if (!socket || reply.hang) return;
  if (reply.delayMs > 0) {
    QTimer::singleShot(reply.delayMs, this, [this, socket, reply, connection] {
      if (socket) answer(socket, reply, connection);
    });
  } else {
    answer(socket, reply, connection);
  }
}

void FakeServer::answer(QPointer<QTcpSocket> socket, const Reply& reply, Connection* connection) {
  if (!socket) return;
  if (reply.drop) {
    // Closes at once without sending a byte of reply.
    socket->abort();
    return;
  }
  if (!reply.garbage.isEmpty()) {
    // Written as it stands, with no status line or headers added.
    socket->write(reply.garbage);
    socket->disconnectFromHost();
    return;
  }
  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
  out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  if (!reply.location.isEmpty()) out += "Location: " + reply.location + "\r\n";
  out += "\r\n" + reply.body;
  socket->write(out);
  connection->busy = false;
  // Requests that arrived while this one was pending may bring no further readyRead, so reading is
  // resumed from the event loop.
  if (!connection->buffer.isEmpty() || socket->bytesAvailable()) {
    QTimer::singleShot(0, this, [this, socket, connection] {
      if (socket) onReadable(connection);
    });
  }
}

void FakeServer::onWebSocket() {
  while (QWebSocket* ws = m_wsServer->nextPendingConnection()) {
    ++m_wsConnections;
    // Only the newest websocket is kept as the current one; sends and closes go to it.
    if (m_ws) m_ws->deleteLater();
    m_ws = ws;
    ws->setParent(this);
    connect(ws, &QWebSocket::textMessageReceived, this, &FakeServer::onText);
    connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
  }
}

bool FakeServer::websocketOpen() const { return m_ws && m_ws->state() == QAbstractSocket::ConnectedState; }

QStringList FakeServer::receivedOfType(const QString& type) const {
  QStringList out;
  // Compares text, not parsed JSON: a frame is found only when `type` comes first and there are no
  // spaces around it.
  const QString marker = QStringLiteral("{\"type\":\"%1\"").arg(type);
  for (const QString& text : m_received) {
    if (text.startsWith(marker)) out << text;
  }
  return out;
}

void FakeServer::onText(const QString& text) {
  // Recorded even when silent, so a test can see what was sent without a reply going out.
  m_received << text;
  if (m_silent) return;
  qv::Json frame;
  try {
    frame = qv::parseJson(text.toUtf8());
  } catch (...) {
    return;
  }
  const std::string type = frame.value("type", "");
  if (type == "ping") {
    if (m_answerPings) sendRaw(QStringLiteral("{\"type\":\"pong\"}"));
  } else if (type == "omsc") {
    const qv::Json& d = frame["data"];
    Open open;
    open.en = QString::fromStdString(d.value("en", ""));
    open.m = QString::fromStdString(d.value("m", ""));
    open.cid = QString::fromStdString(d.value("cid", ""));
    open.args = QString::fromStdString(d.value("args", ""));
    for (const auto& name : d.value("is", qv::Json::array())) open.is << QString::fromStdString(name.get<std::string>());
    // Tells a missing `auth` from an empty one, which both leave `auth` as an empty string.
    open.hasAuth = d.contains("auth");
    open.auth = QString::fromStdString(d.value("auth", ""));
    m_opens << open;
    // Queued answers are used first, one per opening, and then the standing one. An empty answer
    // means no reply, though the opening is still recorded.
    QString res = m_openAnswer;
    if (!m_openAnswers.empty()) {
      res = m_openAnswers.front();
      m_openAnswers.pop_front();
    }
    if (res.isEmpty()) return;
    qv::Json data = qv::Json::object();
    data["cid"] = str(open.cid);
    data["res"] = str(res);
    data["en"] = str(open.en);
    data["m"] = str(open.m);
    qv::Json reply = qv::Json::object();
    reply["type"] = "omsr";
    reply["data"] = data;
    sendRaw(QString::fromUtf8(qv::dumpJson(reply)));
  }
}

void FakeServer::sendRaw(const QString& text) {
  // Without a current websocket the text is dropped silently.
  if (m_ws) m_ws->sendTextMessage(text);
}

// `data` goes in as raw JSON and must be valid by itself, while the other values are quoted but
// not escaped. One arg call fills all five places, so a %1 inside the data is not taken for a
// placeholder.
void FakeServer::push(const Open& open, const QByteArray& className, const QByteArray& data) {
  sendRaw(QStringLiteral("{\"type\":\"msm\",\"data\":{\"en\":\"%1\",\"m\":\"%2\",\"cid\":\"%3\",\"o\":"
                         "{\"className\":\"%4\",\"data\":%5}}}")
              .arg(open.en, open.m, open.cid, QString::fromUtf8(className), QString::fromUtf8(data)));
}

void FakeServer::pushException(const Open& open, const QByteArray& className, const QByteArray& data) {
  sendRaw(QStringLiteral("{\"type\":\"msse\",\"data\":{\"en\":\"%1\",\"m\":\"%2\",\"cid\":\"%3\",\"ex\":"
                         "{\"className\":\"%4\",\"data\":%5}}}")
              .arg(open.en, open.m, open.cid, QString::fromUtf8(className), QString::fromUtf8(data)));
}

void FakeServer::closeStream(const Open& open, const QString& reason, const std::optional<QString>& input) {
  // Without an input the `p` member is left out altogether; an empty input still writes it, as an
  // empty string.
  const QString p = input ? QStringLiteral("\"p\":\"%1\",").arg(*input) : QString();
  sendRaw(QStringLiteral("{\"type\":\"cmsc\",\"data\":{\"en\":\"%1\",\"m\":\"%2\",\"cid\":\"%3\",%4\"cr\":\"%5\"}}")
              .arg(open.en, open.m, open.cid, p, reason));
}

void FakeServer::closeSocket() {
  if (m_ws) m_ws->close();
}

}  // namespace qvtest
