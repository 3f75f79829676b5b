#pragma once

// Pictures made by an image model with an OpenAI-compatible "images/generations" interface: the author's
// own model server when the author chose one for the tool, else the one the server's operator names. Cover
// art comes back to the studio as Base64 text with the prompt used and is kept in the author's cover-art
// history; illustrations are stored as uploads of the project, as draft assets carrying how they were made
// (prompt, model, platform, time), with a log entry of each request. Without any image model the calls
// answer that image generation is not available on this server, and the studio can ask that beforehand.

#include "server/local/ai_relay.h"
#include "server/local/http_front.h"

#include "platform/json/json_fwd.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace qv::server {

class Router;

struct ImageOptions {
  QUrl endpoint;  // ".../v1" or the whole ".../images/generations" address; empty: no image model of the server's own
  QString model;
  QString apiKey;  // sent as a bearer token when given; never logged
  // How long an image model may take to answer one request.
  int answerTimeoutMs = 180000;
  // Biggest answer read from an image model, checked before anything of it is decoded.
  qint64 mostAnswerBytes = 64ll * 1024 * 1024;
};

class ImageRelay : public QObject {
  Q_OBJECT
 public:
  // The endpoint of the relay's in-process calls to the routes: it holds a "/", so no address's last
  // segment can name it.
  static inline const QString kInternalEndpoint = QStringLiteral("illustration/relay");
  // What a call answers when no image model can be used.
  static QString unavailableText();
  // How many past covers an author's cover-art history keeps, newest first: each entry holds a whole
  // picture, so a new cover lets the oldest beyond these go.
  static constexpr int kCoverArtHistoryKept = 20;

  using Call = std::function<void(const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
                                  std::function<void(HttpReply)> answer)>;
  // `text` lends its checks of where an author's model server may lead and its bounded requests.
  ImageRelay(ImageOptions options, AiRelay& text, Call call, QObject* parent = nullptr);
  bool configured() const { return m_options.endpoint.isValid() && !m_options.endpoint.isEmpty(); }

  // Whether the relay answers this call: the calls that wait for an image model, and the question whether
  // one is there.
  static bool serves(const QString& endpoint, const QString& method);
  // Takes such a call and answers it later; false leaves the call, and `answer`, to the routes.
  // Once `connection` (the one the call came on, when given) is gone, the image model's request is
  // abandoned.
  bool take(const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
            std::function<void(HttpReply)>& answer, QObject* connection = nullptr);

  // The prompt the image model is given for a cover from the author's choices (the call's arguments).
  static QString coverPrompt(const Json& args);
  // The "size" asked of the image model for an aspect ("square", "portrait", "landscape", or the cover
  // formats "Square", "Portrait", "Landscape").
  static QString sizeFor(const QString& aspect);
  // The pictures of an image model's answer, as Base64 text in the order given; throws std::runtime_error
  // with the reason, in the author's words, when the answer is not such a list.
  static std::vector<QString> picturesOf(const QByteArray& answer, int most);

 private:
  using Target = AiRelay::Target;
  // Finds the model server for the call, then runs `then` with it, or answers why there is none.
  void targetThen(const QString& toolKey, std::optional<Json> platform, const QByteArray& authorization,
                  std::function<void(HttpReply)> answer, std::function<void(Target, std::function<void(HttpReply)>)> then);
  void generate(Target target, Json prepared, const QByteArray& authorization, QPointer<QObject> connection,
                bool watched, std::function<void(HttpReply)> answer);

  ImageOptions m_options;
  AiRelay& m_text;
  Call m_call;
};

// approveAsset and rejectAsset, and the routes the relay calls in-process: checking a request and
// building its prompt, and keeping what the image model made.
void installImageRoutes(Router& router);

}  // namespace qv::server
