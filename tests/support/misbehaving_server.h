#pragma once

// A loopback HTTP server that answers every request badly, the way a broken server or proxy might:
// a body without end, a huge body, a body that drips in a byte at a time, or a status with a huge
// body. Its websocket counterparts (garbage and huge frames) go through the server double.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace qvtest {

class FakeServer;

class MisbehavingServer : public QObject {
 public:
  enum class Mode {
    endlessBody,  // 200, chunked, never ends
    hugeBody,     // 200 with a Content-Length of `size` and that many bytes
    slowDrip,     // 200 with a Content-Length of `size`; one byte every few milliseconds
    hugeStatus,   // `status` with a text body of `size` bytes
    brokenGzip,   // 200 declaring a gzip body that is not gzip
  };

  explicit MisbehavingServer(Mode mode, qint64 size = 0, int status = 200, QObject* parent = nullptr);
  ~MisbehavingServer() override;

  QUrl apiUrl() const;  // http://127.0.0.1:<port>/
  int requests() const { return m_requests; }
  qint64 bodyBytesSent() const { return m_sent; }
  // The body of hugeStatus: `size` bytes of this text repeated.
  void setFiller(QByteArray filler) { m_filler = std::move(filler); }

 private:
  void onConnection();
  void startReply(QTcpSocket* socket);
  void feed(QTcpSocket* socket);

  Mode m_mode;
  qint64 m_size;
  int m_status;
  QByteArray m_filler = "x";
  QTcpServer* m_tcp;
  QTimer* m_drip = nullptr;
  int m_requests = 0;
  qint64 m_sent = 0;
};

// Websocket misbehaviour through the server double's open socket.
void sendGarbageFrames(FakeServer& server);
void sendHugeFrame(FakeServer& server, qint64 bytes);

}  // namespace qvtest
