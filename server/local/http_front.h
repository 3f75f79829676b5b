#pragma once

// The listening side of the local server: HTTP/1.1 POST requests (one remote call each), GET requests
// (stored uploads) and, on the same
// port, the websocket of the method streams. Requests are read whole, within size limits, and answered in
// order on each connection; the answer may come later than the request (a call that waits for another
// service).

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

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
};

struct HttpReply {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json; charset=utf-8";
};

struct HttpLimits {
  qint64 maxHeaderBytes = 64 * 1024;
  qint64 maxBodyBytes = 64ll * 1024 * 1024;
};

class HttpFront : public QObject {
  Q_OBJECT
 public:
  // Called once per request; `answer` may be called later, once.
  using Handler = std::function<void(const HttpRequest&, std::function<void(HttpReply)> answer)>;

  // With a TLS configuration (certificate and key) the port speaks HTTPS and WSS only.
  HttpFront(Handler handler, HttpLimits limits, const std::optional<QSslConfiguration>& tls, QObject* parent = nullptr);
  ~HttpFront() override;

  bool listen(const QHostAddress& address, quint16 port);
  quint16 port() const;
  QString errorString() const;

 signals:
  void webSocketOpened(QWebSocket* socket);

 private:
  struct Connection;
  void onNewConnection();
  void onReadable(const std::shared_ptr<Connection>& connection);

  Handler m_handler;
  HttpLimits m_limits;
  QTcpServer* m_tcp;
  QWebSocketServer* m_ws;
};

}  // namespace qv::server
