#pragma once

// A local model server on the loopback address that answers chat completions as the test tells it
// and keeps every request it got. Never a real model.

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace qvtest {

class FakeLocalModel {
 public:
  struct Request {
    QString path;
    QByteArray body;
    QByteArray contentType;
    bool hasAuthorization = false;
  };
  std::vector<Request> requests;
  int status = 200;
  QByteArray mimeType = "application/json";
  QByteArray reply = completion(QStringLiteral("A gull cried."));

  FakeLocalModel() {
    m_server.route("/v1/chat/completions", QHttpServerRequest::Method::Post, [this](const QHttpServerRequest& request) {
      Request r;
      r.path = request.url().path();
      r.body = request.body();
      for (const auto& [name, value] : request.headers()) {
        if (name.toLower() == "authorization") r.hasAuthorization = true;
        if (name.toLower() == "content-type") r.contentType = value;
      }
      requests.push_back(r);
      return QHttpServerResponse(mimeType, reply, QHttpServerResponse::StatusCode(status));
    });
    m_port = m_server.listen(QHostAddress::LocalHost);
  }

  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

  static QByteArray completion(const QString& content) {
    QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
    QJsonObject choice{{QStringLiteral("message"), message}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
  }

 private:
  QHttpServer m_server;
  quint16 m_port = 0;
};

}  // namespace qvtest
