#pragma once

// A local model server on the loopback address that answers chat completions, model lists and image
// generations as the test tells it (or leaves a completion unanswered, or holds it until the test lets
// it go, as a slow model would) and keeps every request it got.
// Never a real model: its pictures are small gradients, the same for the same size and place in the
// answer.

#include <QBuffer>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QImage>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <vector>

namespace qvtest {

class FakeLocalModel {
 public:
  struct Request {
    QString path;
    QByteArray body;
    QByteArray contentType;
    bool hasAuthorization = false;
    QByteArray authorization;
  };
  std::vector<Request> requests;
  int status = 200;
  QByteArray mimeType = "application/json";
  QByteArray reply = completion(QStringLiteral("A gull cried."));
  // Chat completions and image generations are read and never answered.
  bool hang = false;
  // Chat completions are read and answered only when release() is called, with the reply set then.
  bool hold = false;
  // The answer of both model lists ("/api/tags" and "/v1/models").
  int listStatus = 200;
  QByteArray listReply = "{}";
  // The answer of "/v1/images/generations": with an empty imageReply, "n" pictures of the asked "size"
  // as b64_json; else imageReply as it is (malformed or oversized answers).
  int imageStatus = 200;
  QByteArray imageReply;

  FakeLocalModel() {
    m_server.route("/v1/chat/completions", QHttpServerRequest::Method::Post,
                   [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                     keep(request);
                     if (hang) return;
                     if (hold) {
                       m_held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
                       return;
                     }
                     responder.write(reply, mimeType, QHttpServerResponder::StatusCode(status));
                   });
    for (const char* path : {"/api/tags", "/v1/models"}) {
      m_server.route(path, QHttpServerRequest::Method::Get, [this](const QHttpServerRequest& request) {
        keep(request);
        return QHttpServerResponse(QByteArray("application/json"), listReply, QHttpServerResponse::StatusCode(listStatus));
      });
    }
    m_server.route("/v1/images/generations", QHttpServerRequest::Method::Post,
                   [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                     keep(request);
                     if (hang) return;
                     if (!imageReply.isEmpty() || imageStatus != 200) {
                       responder.write(imageReply, QByteArray("application/json"),
                                       QHttpServerResponder::StatusCode(imageStatus));
                       return;
                     }
                     const QJsonObject asked = QJsonDocument::fromJson(request.body()).object();
                     responder.write(images(std::max(1, asked.value(QStringLiteral("n")).toInt(1)),
                                            asked.value(QStringLiteral("size")).toString()),
                                     QByteArray("application/json"));
                   });
    m_tcp->listen(QHostAddress::LocalHost);
    m_port = m_tcp->serverPort();
    m_server.bind(m_tcp);  // which takes it
  }

  // The completions held so far, answered now with the reply, type and status set now; later ones are
  // answered at once.
  void release() {
    hold = false;
    for (const auto& responder : m_held) responder->write(reply, mimeType, QHttpServerResponder::StatusCode(status));
    m_held.clear();
  }
  int heldCount() const { return int(m_held.size()); }

  // Connections the peer (the relaying server) has closed so far.
  int closedConnections() const { return m_tcp->closed; }

  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

  // The index-th picture (from 0) for a size such as "1024x1536": a small PNG of that shape.
  static QByteArray png(int index, const QString& size = QString()) {
    const QStringList wh = size.split(u'x');
    const bool tall = wh.size() == 2 && wh[1].toInt() > wh[0].toInt();
    const bool wide = wh.size() == 2 && wh[0].toInt() > wh[1].toInt();
    QImage image(wide ? 96 : 64, tall ? 96 : 64, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setColorAt(0, QColor::fromHsv((index * 70) % 360, 160, 230));
    gradient.setColorAt(1, QColor::fromHsv((index * 70 + 200) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
  }
  static QByteArray images(int n, const QString& size = QString()) {
    QJsonArray data;
    for (int i = 0; i < n; ++i) data.append(QJsonObject{{QStringLiteral("b64_json"), QString::fromLatin1(png(i, size).toBase64())}});
    return QJsonDocument(QJsonObject{{QStringLiteral("created"), 1}, {QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
  }

  static QByteArray completion(const QString& content) {
    QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
    QJsonObject choice{{QStringLiteral("message"), message}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
  }

 private:
  void keep(const QHttpServerRequest& request) {
    Request r;
    r.path = request.url().path();
    r.body = request.body();
    for (const auto& [name, value] : request.headers()) {
      if (name.toLower() == "authorization") {
        r.hasAuthorization = true;
        r.authorization = value;
      }
      if (name.toLower() == "content-type") r.contentType = value;
    }
    requests.push_back(r);
  }

  // Counts the connections that close.
  struct CountingTcpServer : QTcpServer {
    int closed = 0;
    void incomingConnection(qintptr descriptor) override {
      auto* socket = new QTcpSocket(this);
      socket->setSocketDescriptor(descriptor);
      QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { ++closed; });
      addPendingConnection(socket);
    }
  };
  QHttpServer m_server;
  CountingTcpServer* m_tcp = new CountingTcpServer;
  quint16 m_port = 0;
  std::vector<std::unique_ptr<QHttpServerResponder>> m_held;  // gone before the server
};

}  // namespace qvtest
