#pragma once

// An in-process stand-in for the server on 127.0.0.1 (random port): remote calls over HTTP and the
// method-stream websocket on the same port. Tests script its replies and read what it received.
//
// It is a fault injector only. A studio test gets its answers from the local server, in process
// (tests/studio/project/studio_over_local_server.h, tests/server/server_fixture.h) or through the routes
// LocalBacking hands over to it; the double adds what the server cannot do on request: a dropped
// connection, a 5xx, a slow, hanging or malformed reply, a cut stream, and a record of the wire; in
// front of a running local server (LocalBacking::passThrough) it hands every call it was not told to
// fail to that server.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace qvtest {

class FakeServer : public QObject {
  Q_OBJECT
 public:
  struct Call {
    QString endpoint, method;
    QByteArray raw;                          // the body exactly as sent
    std::optional<QByteArray> authorization;  // the "authorization" header, if any
    QByteArray contentType;
    QByteArray contentLength;
  };

  struct Reply {
    int status = 200;
    QByteArray body = "null";
    int delayMs = 0;     // real time before answering
    bool hang = false;   // never answer
    bool drop = false;   // close the connection without an answer
    QByteArray garbage;  // sent in place of an answer (a status line no client can read), then closes
    QByteArray location;  // a Location header (redirect tests)
    bool handOn = false;  // scripted: the call goes on to the handler or the server behind, held delayMs

    static Reply json(QByteArray body, int status = 200) {
      Reply r;
      r.status = status;
      r.body = std::move(body);
      return r;
    }
    static Reply statusOnly(int status, QByteArray body = {}) { return json(std::move(body), status); }
    // {"className": <name>, "data": <data>}
    static Reply envelope(int status, const QByteArray& className, const QByteArray& data) {
      return json("{\"className\":\"" + className + "\",\"data\":" + data + "}", status);
    }
    // A scripted turn that lets the call through (after `delayMs`, as a slow network holds it): the
    // scripted replies after it go to the later calls.
    static Reply handedOn(int delayMs = 0) {
      Reply r;
      r.handOn = true;
      r.delayMs = delayMs;
      return r;
    }
    static Reply hanging() {
      Reply r;
      r.hang = true;
      return r;
    }
    static Reply dropped() {
      Reply r;
      r.drop = true;
      return r;
    }
    static Reply badStatusLine() {
      Reply r;
      r.garbage = "HTTP/1.1 two hundred OK\r\n\r\n";
      return r;
    }
  };

  explicit FakeServer(QObject* parent = nullptr);
  ~FakeServer() override;

  QUrl apiUrl() const;  // http://127.0.0.1:<port>/
  quint16 port() const;

  // The next call of endpoint.method gets `reply` (scripted replies are used in order, then the
  // handler, then 200 "null").
  void expect(const QString& endpoint, const QString& method, Reply reply);
  void handle(const QString& endpoint, const QString& method, std::function<Reply(const Call&)> handler);
  // Answers every call that finds neither a scripted reply nor a handler (the token renewal too), in place
  // of 200 "null": the server behind the double, when a test injects faults in front of it.
  void handleTheRest(std::function<Reply(const Call&)> handler) { m_rest = std::move(handler); }
  // A handler that answers later, through `answer` (once; an answer for a connection gone meanwhile is
  // dropped): the call waits for another server.
  using Answer = std::function<void(Reply)>;
  void handleLater(const QString& endpoint, const QString& method, std::function<void(const Call&, Answer)> handler);
  // handleTheRest, answered later through `answer`: the server behind the double reached over its address.
  void handleTheRestLater(std::function<void(const Call&, Answer)> handler) { m_restLater = std::move(handler); }
  // When set, calls other than the token renewal that lack "Bearer <one of these>" get 401.
  void setValidTokens(QStringList tokens) { m_validTokens = std::move(tokens); }
  // Answers jwtRefresh.refreshAccessToken with the refresh token that was sent.
  void onRefresh(std::function<Reply(const QString& refreshToken)> handler) { m_refresh = std::move(handler); }

  QList<Call> calls() const { return m_calls; }
  // "endpoint.method" of each call that found neither a scripted reply nor a handler (and got 200 "null").
  QStringList unanswered() const { return m_unanswered; }
  // Lets calls nobody scripted get 200 "null" in this test, for the reason given. Without it the double
  // fails the running test, naming those calls, when it is destroyed having answered any of them so.
  void allowUnanswered(QString why) { m_unansweredAllowed = std::move(why); }
  QList<Call> callsOf(const QString& endpoint, const QString& method) const;
  int tcpConnections() const { return m_tcpConnections; }
  // Connections the peer has closed so far.
  int closedConnections() const { return m_closedConnections; }

  // Websocket side.
  struct Open {
    QString en, m, cid, args, auth;
    QStringList is;
    bool hasAuth = false;
  };
  void setAnswerPings(bool answer) { m_answerPings = answer; }
  // Kind sent back in "omsr" for each open; empty = do not answer.
  void setOpenAnswer(QString res) { m_openAnswers.clear(); m_openAnswer = std::move(res); }
  void queueOpenAnswer(QString res) { m_openAnswers.push_back(std::move(res)); }
  // Stays quiet after the upgrade: no answers at all.
  void setSilent(bool silent) { m_silent = silent; }
  QList<Open> opens() const { return m_opens; }
  QStringList received() const { return m_received; }  // every text frame, in order
  QStringList receivedOfType(const QString& type) const;
  int websocketConnections() const { return m_wsConnections; }
  bool websocketOpen() const;
  void sendRaw(const QString& text);
  // "msm" with the value envelope {"className", "data"} for an open stream.
  void push(const Open& open, const QByteArray& className, const QByteArray& data);
  void pushException(const Open& open, const QByteArray& className, const QByteArray& data);
  void closeStream(const Open& open, const QString& reason, const std::optional<QString>& input = std::nullopt);
  void closeSocket();

 private:
  struct Connection;
  void onNewConnection();
  void onReadable(Connection* connection);
  void serve(Connection* connection, const QByteArray& path, const QHash<QByteArray, QByteArray>& headers,
             const QByteArray& body);
  // Sends the reply as it asks: at once, after its delay, never or not at all.
  void deliver(QPointer<QTcpSocket> socket, const Reply& reply, Connection* connection);
  void answer(QPointer<QTcpSocket> socket, const Reply& reply, Connection* connection);
  void onWebSocket();
  void onText(const QString& text);

  QTcpServer* m_tcp;
  QWebSocketServer* m_wsServer;
  QPointer<QWebSocket> m_ws;
  QList<Call> m_calls;
  QStringList m_unanswered;
  QString m_unansweredAllowed;
  std::map<std::pair<QString, QString>, std::deque<Reply>> m_scripted;
  std::map<std::pair<QString, QString>, std::function<Reply(const Call&)>> m_handlers;
  std::map<std::pair<QString, QString>, std::function<void(const Call&, Answer)>> m_laterHandlers;
  QStringList m_validTokens;
  std::function<Reply(const QString&)> m_refresh;
  std::function<Reply(const Call&)> m_rest;
  std::function<void(const Call&, Answer)> m_restLater;
  int m_tcpConnections = 0;
  int m_closedConnections = 0;
  int m_wsConnections = 0;
  bool m_answerPings = true;
  bool m_silent = false;
  QString m_openAnswer = QStringLiteral("success");
  std::deque<QString> m_openAnswers;
  QList<Open> m_opens;
  QStringList m_received;
};

}  // namespace qvtest
