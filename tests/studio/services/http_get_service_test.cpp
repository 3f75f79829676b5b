// Plain GETs for the exports: the status and body come back whatever the status; other schemes than
// http and https, and hosts that do not answer, are failed downloads.

#include "studio/services/http_get_service.h"

#include "platform/core/errors.h"
#include "tests/support/await_task.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// Answers every GET with the status and body set for its path (404 for any other path).
class TinyWebServer : public QTcpServer {
 public:
  std::map<QByteArray, std::pair<int, QByteArray>> pages;
  TinyWebServer() {
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray request = socket->readAll();
          const QByteArray path = request.split(' ').value(1);
          const auto it = pages.find(path);
          const auto [status, body] = it == pages.end() ? std::pair<int, QByteArray>{404, "missing"} : it->second;
          socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QUrl url(const char* path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QLatin1String(path))); }
};

TEST(HttpGetService, ReturnsStatusAndBodyAndRefusesWhatIsNotTheWeb) {
  TinyWebServer server;
  server.pages["/covers/front"] = {200, "PNGBYTES"};
  HttpGetService service;

  const HttpGetReply found = await(service.get(server.url("/covers/front")));
  EXPECT_EQ(found.status, 200);
  EXPECT_TRUE(found.ok());
  EXPECT_EQ(found.body, "PNGBYTES");
  const HttpGetReply missing = await(service.get(server.url("/covers/gone")));
  EXPECT_EQ(missing.status, 404);
  EXPECT_FALSE(missing.ok());

  for (const char* address : {"file:///etc/hostname", "qrc:/assets/config.json", "data:text/plain,hello", "not a url"}) {
    EXPECT_THROW(await(service.get(QUrl(QString::fromLatin1(address)))), Error) << address;
  }
  // A port nobody listens on: no answer at all.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  EXPECT_THROW(await(service.get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)))), Error);
}

}  // namespace
}  // namespace qvtest
