#pragma once

// A loopback picture host: answers every request with the same body, as a web server of profile
// pictures would, and counts the requests.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QHostAddress>
#include <QImage>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace qvtest {

class PictureHost : public QObject {
 public:
  explicit PictureHost(QByteArray body) : m_body(std::move(body)) {
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          if (!socket->readAll().contains("\r\n\r\n")) return;
          ++requests;
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(QString::fromLatin1(path));
  }
  int requests = 0;

 private:
  QTcpServer m_server;
  QByteArray m_body;
};

// A small picture in one colour, as PNG bytes.
inline QByteArray pngBytes(const QColor& color = Qt::blue) {
  QImage picture(6, 4, QImage::Format_ARGB32);
  picture.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

}  // namespace qvtest
