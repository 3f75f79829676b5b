#pragma once

// A local model server on the loopback address that answers chat completions and model lists as the
// test tells it and keeps every request it got. Never a real model.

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
    QByteArray authorization;
  };
  std::vector<Request> requests;
  int status = 200;
  QByteArray mimeType = "application/json";
  QByteArray reply = completion(QStringLiteral("A gull cried."));
  // The answer of both model lists ("/api/tags" and "/v1/models").
  int listStatus = 200;
  QByteArray listReply = "{}";

  FakeLocalModel() {
    m_server.route("/v1/chat/completions", QHttpServerRequest::Method::Post, [this](const QHttpServerRequest& request) {
      keep(request);
      return QHttpServerResponse(mimeType, reply, QHttpServerResponse::StatusCode(status));
    });
    for (const char* path : {"/api/tags", "/v1/models"}) {
      m_server.route(path, QHttpServerRequest::Method::Get, [this](const QHttpServerRequest& request) {
        keep(request);
        return QHttpServerResponse(QByteArray("application/json"), listReply, QHttpServerResponse::StatusCode(listStatus));
      });
    }
    m_port = m_server.listen(QHostAddress::LocalHost);
  }

  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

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

  QHttpServer m_server;
  quint16 m_port = 0;
};

}  // namespace qvtest
