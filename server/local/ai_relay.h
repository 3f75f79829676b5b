#pragma once

// The AI text calls (writing help, chat, the editor's analysis, names) passed on to a language-model
// server with an OpenAI-compatible chat interface that the server's operator names; without one they
// answer that they are not available on this server.

#include "server/local/http_front.h"

#include "platform/json/json_fwd.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace qv::server {

struct AiOptions {
  QUrl endpoint;   // ".../v1" or the whole ".../chat/completions" address; empty: no AI here
  QString model;
  QString apiKey;  // sent as a bearer token when given; never logged
};

class AiRelay : public QObject {
  Q_OBJECT
 public:
  explicit AiRelay(AiOptions options, QObject* parent = nullptr);
  bool configured() const { return m_options.endpoint.isValid() && !m_options.endpoint.isEmpty(); }

  // The reply for an AI call, given later: the model's text (a list of names for the name generator).
  void ask(const QString& endpoint, const QString& method, const Json& args,
           std::function<void(HttpReply)> answer);

  // The chat messages a call becomes, or none for a method this relay does not serve.
  static std::optional<Json> messagesFor(const QString& endpoint, const QString& method, const Json& args);

 private:
  AiOptions m_options;
  QNetworkAccessManager* m_network;
};

}  // namespace qv::server
