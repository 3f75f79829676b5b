/*
 * Waits for the end of a request's head on a loopback connection, then writes a reply shaped by
 * the mode. onConnection gathers the head, startReply writes the status and headers, and feed
 * supplies the body piece by piece as the socket drains. Two modes bypass feed: the slow drip runs
 * on a timer and the false gzip reply is written whole. The helpers at the end send malformed or
 * oversized websocket frames through the server double instead.
 */
#include "tests/support/misbehaving_server.h"

#include "tests/support/server_double/fake_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace qvtest {
namespace {
// Keeps the socket's send buffer small so an endless body costs the server no memory either.
constexpr qint64 kChunk = 64 * 1024;
}  // namespace

MisbehavingServer::MisbehavingServer(Mode mode, qint64 size, int status, QObject* parent)
    : QObject(parent), m_mode(mode), m_size(size), m_status(status), m_tcp(new QTcpServer(this)) {
  m_tcp->listen(QHostAddress::LocalHost, 0);
  connect(m_tcp, &QTcpServer::newConnection, this, &MisbehavingServer::onConnection);
}

MisbehavingServer::~MisbehavingServer() = default;

QUrl MisbehavingServer::apiUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_tcp->serverPort())); }

void MisbehavingServer::onConnection() {
  while (QTcpSocket* socket = m_tcp->nextPendingConnection()) {
    socket->setParent(this);
    // Shared with the lambda, so a head that arrives in several reads is put together here.
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
      *request += socket->readAll();
      const qsizetype end = request->indexOf("\r\n\r\n");
      if (end < 0) return;
      // The request body is not needed; the reply starts once the head is in.
      disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
      ++m_requests;
      startReply(socket);
    });
  }
}

void MisbehavingServer::startReply(QTcpSocket* socket) {
  // One reply per connection: the client opens a new one for its next request.
  QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) +
                    " Whatever\r\nContent-Type: application/json\r\nConnection: close\r\n";
  if (m_mode == Mode::endlessBody) {
    head += "Transfer-Encoding: chunked\r\n\r\n";
  } else if (m_mode == Mode::brokenGzip) {
    const QByteArray body = "this is not gzip at all, just text";
    socket->write(head + "Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\n\r\n" + body);
    return;
  } else {
    head += "Content-Length: " + QByteArray::number(m_size) + "\r\n\r\n";
  }
  socket->write(head);
  if (m_mode == Mode::slowDrip) {
    m_drip = new QTimer(this);
    // The timer belongs to the server and can outlive the socket, so it must notice when the
    // socket is gone.
    QPointer<QTcpSocket> guard(socket);
    connect(m_drip, &QTimer::timeout, this, [this, guard] {
      if (!guard || m_sent >= m_size) return;
      guard->write("[");
      ++m_sent;
    });
    // One byte every 5 ms: a size of 1000 takes about five seconds.
    m_drip->start(5);
    return;
  }
  // The next piece waits until less than one chunk is queued, so a slow reader holds the server
  // back instead of filling its memory.
  connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
    if (socket->bytesToWrite() < kChunk) feed(socket);
  });
  feed(socket);
}

void MisbehavingServer::feed(QTcpSocket* socket) {
  if (m_mode == Mode::endlessBody) {
    const QByteArray piece(kChunk, ' ');
    // A chunk starts with its length in hexadecimal: 65536 goes out as 10000. The closing chunk of
    // length zero is never sent, so the body has no end.
    socket->write(QByteArray::number(kChunk, 16) + "\r\n" + piece + "\r\n");
    m_sent += kChunk;
    return;
  }
  if (m_sent >= m_size) {
    // Bytes still queued are sent before the connection closes.
    socket->disconnectFromHost();
    return;
  }
  QByteArray piece;
  // The last piece is cut to what is left: a size of 100000 goes out as 65536 and then 34464
  // bytes.
  const qint64 n = std::min(kChunk, m_size - m_sent);
  while (piece.size() < n) piece += m_filler;
  piece.truncate(n);
  socket->write(piece);
  m_sent += n;
}

void sendGarbageFrames(FakeServer& server) {
  for (const char* text : {"", "not json", "[1,2,3]", "{\"type\":42}", "{\"type\":\"futureKind\",\"data\":{}}",
                           "{\"type\":\"msm\"}", "{\"type\":\"msm\",\"data\":[]}", "\xef\xbf\xbd{"}) {
    server.sendRaw(QString::fromUtf8(text));
  }
}

void sendHugeFrame(FakeServer& server, qint64 bytes) {
  // The frame is valid JSON of a known type, so only its length is unusual: 24 characters more
  // than `bytes`.
  QString text = QStringLiteral("{\"type\":\"pong\",\"pad\":\"");
  text += QString(bytes, QLatin1Char('x'));
  text += QStringLiteral("\"}");
  server.sendRaw(text);
}

}  // namespace qvtest
