#pragma once

// A loopback web host of a few pages: each path (with its query, as requested) answers the HTML given for
// it, any other path a 404, as a site an author links to would. A server allowed to read this computer's
// addresses reads its pages.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace qvtest {

class PageHost : public QObject {
 public:
  PageHost() {
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto head = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
          head->append(socket->readAll());
          if (!head->contains("\r\n\r\n")) return;
          const auto page = m_pages.constFind(head->split(' ').value(1));
          const bool found = page != m_pages.constEnd();
          const QByteArray body = found ? *page : QByteArray();
          socket->write("HTTP/1.1 " + QByteArray(found ? "200 OK" : "404 Not Found") +
                        "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
      }
    });
  }

  void page(const QByteArray& path, QByteArray html) { m_pages.insert(path, std::move(html)); }
  quint16 port() const { return m_server.serverPort(); }
  QString url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(QLatin1String(path));
  }

 private:
  QTcpServer m_server;
  QHash<QByteArray, QByteArray> m_pages;
};

}  // namespace qvtest
