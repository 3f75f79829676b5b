#pragma once

// The listening side of the local server: HTTP/1.1 POST requests (one remote call each), GET requests
// (stored uploads) and, on the same
// port, the websocket of the method streams. Requests are read whole, within size limits, and answered in
// order on each connection; the answer may come later than the request (a call that waits for another
// service).
//
// What a peer cannot do: send a body larger than its route takes (the size is checked from the headers,
// before any of the body is read), take longer than a time-out over a request's headers or body, or keep
// more connections open than a studio ever opens.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace qv::server {

struct HttpRequest {
  QByteArray method;  // "POST" for calls, "GET" for stored uploads
  QByteArray path;    // "/projects"
  QByteArray authorization;
  QByteArray body;
  QHostAddress peer;  // where the request came from
  // The connection it came on, gone once the peer has closed it: work for an answer nobody waits for
  // may stop then.
  QPointer<QObject> connection;
};

struct HttpReply {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json; charset=utf-8";
};

// The figures below are far past anything a studio does: it sends its calls on a handful of kept-alive
// connections (Qt opens at most six per server, plus one websocket per open stream), each request whole
// and at once.
struct HttpLimits {
  // A request line and its headers: a studio's are under 1 KiB.
  qint64 maxHeaderBytes = 64 * 1024;
  // The largest body any route takes (an upload of a 20 MB picture, sent as a list of numbers); the
  // routes' own caps, given by the server's body cap, are smaller.
  qint64 maxBodyBytes = 64ll * 1024 * 1024;
  // From a request's first byte to the end of its headers.
  std::chrono::milliseconds headerTimeout{30'000};
  // The longest pause while a declared body is still coming (a 64 MB body on a slow network keeps moving).
  std::chrono::milliseconds bodyIdleTimeout{30'000};
  // From the end of the headers to the last byte of the body.
  std::chrono::milliseconds bodyTimeout{10 * 60'000};
  // A kept-alive connection that asks nothing for this long is closed (the studio opens another).
  std::chrono::milliseconds idleTimeout{5 * 60'000};
  // Connections open at once from one address (websockets included), and from everyone together.
  int maxConnectionsPerPeer = 64;
  int maxConnections = 1024;
};

// The answer to a request that failed inside the server (an exception nothing else caught): a 500 whose
// text names a short random id, logged with `what`, so the operator finds the line an author quotes.
HttpReply internalFailureReply(const QString& what);

class HttpFront : public QObject {
  Q_OBJECT
 public:
  // Called once per request; `answer` may be called later, once.
  using Handler = std::function<void(const HttpRequest&, std::function<void(HttpReply)> answer)>;
  // A request refused from its headers.
  struct Refusal {
    HttpReply reply;
    // The body is read and dropped (never kept) before the answer, which then goes out on a connection
    // that stays open: for a client that sends its body whole before it reads (the studio, whose token
    // expired, renews it on the 401 and sends again). Otherwise nothing more is read and the connection
    // closes after the answer.
    bool afterBody = false;
  };
  // Checks a request from its method, path, authorization and declared length (its body still unread).
  using BodyCap = std::function<std::optional<Refusal>(const HttpRequest& head, qint64 contentLength)>;

  // With a TLS configuration (certificate and key) the port speaks HTTPS and WSS only.
  HttpFront(Handler handler, HttpLimits limits, const std::optional<QSslConfiguration>& tls, QObject* parent = nullptr);
  ~HttpFront() override;

  // Checked once a request's headers are in, before its body is read: a reply refuses it.
  void setBodyCheck(BodyCap check) { m_bodyCheck = std::move(check); }

  bool listen(const QHostAddress& address, quint16 port);
  quint16 port() const;
  QString errorString() const;
  // Connections open now (websockets included).
  int openConnections() const { return m_open; }
  // Bytes taken from every connection so far (bodies and headers), for the checks that a refused body
  // is not read.
  qint64 bytesRead() const { return m_bytesRead; }

 signals:
  void webSocketOpened(QWebSocket* socket);

 private:
  struct Connection;
  void onNewConnection();
  void onReadable(const std::shared_ptr<Connection>& connection);
  void refuse(const std::shared_ptr<Connection>& connection, const HttpReply& reply);
  void armTimer(const std::shared_ptr<Connection>& connection);

  Handler m_handler;
  BodyCap m_bodyCheck;
  HttpLimits m_limits;
  QTcpServer* m_tcp;
  QWebSocketServer* m_ws;
  int m_open = 0;
  qint64 m_bytesRead = 0;
  QHash<QString, int> m_openByPeer;
};

}  // namespace qv::server
