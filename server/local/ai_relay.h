#pragma once

// The AI text calls (writing help, chat, the editor's analysis, a whole book's critique, names) passed on
// to a language-model server with an OpenAI-compatible chat interface: the platform the studio names for
// the call (one of the author's local connections, or a hosted platform with the author's key), else the
// model server the server's operator names; with neither they answer that they are not available on this
// server. Also the server's check of a connection or a key, which lists the models it reaches.

#include "server/local/http_front.h"

#include "platform/json/json_fwd.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkRequest;

namespace qv::server {

struct AiOptions {
  QUrl endpoint;   // ".../v1" or the whole ".../chat/completions" address; empty: no AI of the server's own
  QString model;
  QString apiKey;  // sent as a bearer token when given; never logged
  // How long a model may take to answer one call, and a model list to arrive.
  int answerTimeoutMs = 120000;
  int checkTimeoutMs = 15000;
  // How many tokens the model's context holds: a book is critiqued in parts that fit it.
  int contextTokens = 8192;
  // The hosted platforms whose keys authors may bring, by platform name ("openAi"): the platform's
  // OpenAI-compatible address (".../v1", to which "/chat/completions" and "/models" are added) and the
  // model asked for. A platform left out is not used; none by default (the program sets the known ones).
  struct HostedPlatform {
    QUrl baseUrl;
    QString model;
  };
  std::map<QString, HostedPlatform> hostedPlatforms;
  static std::map<QString, HostedPlatform> knownHostedPlatforms();
  // Where an author's own model connections may lead. A server that only this computer reaches serves its
  // owner, who may name any address; one the network reaches (listening beyond loopback) would let any
  // signed-in author make it call any address, so their connections then reach this computer only, and
  // the networks its operator names. The operator's own endpoint above is never checked.
  bool authorsModelsOnLoopbackOnly = false;
  std::vector<std::pair<QHostAddress, int>> allowedModelNetworks;  // address and prefix length
};

class AiRelay : public QObject {
  Q_OBJECT
 public:
  // The endpoint of the calls the relay makes to the routes, in-process: it holds a "/", so no address's
  // last segment can name it.
  static inline const QString kInternalEndpoint = QStringLiteral("userApiKeys/relay");
  // Biggest answer read from a model server; a longer one is cut off and reported.
  static constexpr qint64 kMostAnswerBytes = 4 * 1024 * 1024;

  // `call` runs one call through the server's routes, with the caller's "authorization" value.
  using Call = std::function<void(const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
                                  std::function<void(HttpReply)> answer)>;
  AiRelay(AiOptions options, Call call, QObject* parent = nullptr);
  bool configured() const { return m_options.endpoint.isValid() && !m_options.endpoint.isEmpty(); }

  // Whether `take` may take a call to this endpoint: only those calls' bodies are read before the routes.
  static bool mayTake(const QString& endpoint);
  // Whether the relay answers this call (for some arguments).
  static bool serves(const QString& endpoint, const QString& method);
  // Takes a call that waits for a model server (an AI text call, the check of a local connection), and
  // answers it later; false leaves the call, and `answer`, to the routes. Once `connection` (the one the
  // call came on, when given) is gone, the call's model requests are abandoned.
  bool take(const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
            std::function<void(HttpReply)>& answer, QObject* connection = nullptr);

  // The chat messages a call becomes, or none for a method this relay does not serve (a book's critique
  // has its messages per part, below: its own list is empty).
  static std::optional<Json> messagesFor(const QString& endpoint, const QString& method, const Json& args);
  // The name generator's request to the model (how many names of which kind, for which genre and setting),
  // and how many names it asks for (10 when the call says no number).
  static QString namePrompt(const Json& args);
  static qint64 namesAskedIn(const Json& args);
  // The entries of a model's answer to it, at most `count`: each a name followed by its note in
  // parentheses when the model gave one; numbering, blank lines and the model's words around them are
  // left out.
  static QStringList namesIn(const QString& modelText, qint64 count);
  // A book's critique: the messages for one part of it (`index` from 1 of `count`), and for merging the
  // critiques of consecutive parts.
  static Json analysisPartMessages(const QString& title, const QString& part, int index, int count);
  static Json analysisMergeMessages(const QString& title, const std::vector<Json>& reports);
  // Where a request to an author's model server goes. Where every address is allowed, the URL as it is;
  // otherwise its host resolved and every address it has checked, and the request then goes to the
  // address that was checked (under the name it was given, for the Host header and a certificate's name),
  // so a name cannot answer otherwise between the check and the connection.
  struct Destination {
    QUrl url;
    QByteArray hostHeader;  // empty: from the URL
    QString peerName;       // the name a certificate is checked against; empty: the URL's host
    QString refusal;        // not empty: not to be called, and why, in the author's words
  };
  void destinationOf(const QUrl& url, std::function<void(Destination)> done);
  // Whether an author's model connection may reach this address.
  bool mayReach(const QHostAddress& address) const;

  // The AI editor's answer as the studio reads it: the JSON object of the model's text with its summary and
  // the suggestions that quote the excerpt, each with a known type and severity; none when the text holds
  // no such object.
  static std::optional<QString> editorAnswer(const QString& modelText, const QString& excerpt);

  // One request; `done` gets the status (0 without an answer), the body and, on failure, why. A redirect is
  // reported, not followed; an answer longer than `mostBytes` is cut off unread. Once `connection` (the
  // studio's, when given) is gone the request is abandoned; without one it runs to its answer or time-out.
  void fetch(QNetworkRequest request, std::optional<QByteArray> body, int timeoutMs, qint64 mostBytes,
             QPointer<QObject> connection, bool watched,
             std::function<void(int status, QByteArray body, QString failure)> done);
  // The address of `path` ("/v1/...") on a model server whose base address an author saved.
  static QUrl serviceUrl(const QString& baseUrl, const QString& path);
  // Whether a key may be sent to this address: only encrypted, or to this computer; else why not.
  static std::optional<QString> keyRefusal(const QUrl& url);
  // Aims the request at the address a Destination was checked at.
  static void aim(QNetworkRequest& request, const QByteArray& hostHeader, const QString& peerName);

  // A model server a call goes to, checked and aimed.
  struct Target {
    QUrl url;
    QString model;
    QString apiKey;
    QString provider;  // the connection's label, for the records that say how a result was made
    QByteArray hostHeader;
    QString peerName;
    // How many requests it takes at once for one call: a model server on someone's own computer works on
    // one at a time, so a second one would wait and could time out behind the first.
    int atOnce = 1;
  };
  // The author's own model server that the routes' look-up answered (`found`, with its "baseUrl"), at
  // `path` ("/v1/..."): its key kept off plain http to another computer and its address checked and
  // pinned; `then` with it, else `answer` with why not.
  void ownServerThen(const Json& found, const QString& path, std::function<void(HttpReply)> answer,
                     std::function<void(Target, std::function<void(HttpReply)>)> then);
  // Asks the routes which model server the caller's tool goes to (the platform named, else the one chosen
  // for `toolKey`; the look-up checks the caller's session): `then` with their answer as it came (an
  // object, or null for the server's own), else `answer` with the refusal.
  void lookUp(const QString& toolKey, std::optional<Json> platform, const QByteArray& authorization,
              std::function<void(HttpReply)> answer, std::function<void(Json, std::function<void(HttpReply)>)> then);
  // The first JSON object a model wrote in its text (between its first "{" and its last "}"), or none.
  static std::optional<Json> objectIn(const QString& modelText);

 private:
  // The connection a call came on: once it is gone nobody waits for the answer.
  struct Asker {
    QPointer<QObject> connection;
    bool watched = false;
    bool gone() const { return watched && !connection; }
  };
  struct Analysis;
  // An AI text call with its arguments complete: to the model server of its platform, then answered.
  void askModel(const QString& endpoint, const QString& method, Json args, const QByteArray& authorization, Asker asker,
                std::function<void(HttpReply)> answer);
  // The model server of the call's platform (the one the studio named, else the tool's stored choice, else
  // the server's own), then `then` with it; a refusal goes to `answer`.
  void withTarget(const QString& toolKey, const QString& what, const Json& args, const QByteArray& authorization,
                  std::function<void(HttpReply)> answer, std::function<void(Target, std::function<void(HttpReply)>)> then);
  // `names`: how many names the call asked for, when it is the name generator's.
  void send(Target target, bool editor, std::optional<qint64> names, QString excerpt, Json messages, int attemptsLeft, Asker asker,
            std::function<void(HttpReply)> answer);
  // One chat completion; `done` gets the model's text, or why there is none.
  void complete(const Target& target, const Json& messages, std::optional<int> maxTokens, Asker asker,
                std::function<void(QString text, QString failure)> done);
  void analyze(const Json& args, const QByteArray& authorization, Asker asker, std::function<void(HttpReply)> answer);
  void askParts(const std::shared_ptr<Analysis>& analysis);
  void askPart(const std::shared_ptr<Analysis>& analysis, int index, Json messages, int attemptsLeft);
  void mergeRound(const std::shared_ptr<Analysis>& analysis, std::vector<Json> reports);
  void mergeNext(const std::shared_ptr<Analysis>& analysis, const std::shared_ptr<const std::vector<std::vector<Json>>>& groups,
                 const std::shared_ptr<std::vector<Json>>& merged);
  void verify(const QString& platform, const QByteArray& authorization, Asker asker, std::function<void(HttpReply)> answer);
  // One request; `done` gets the status (0 without an answer), the body and, on failure, why.
  void fetch(QNetworkRequest request, std::optional<QByteArray> body, int timeoutMs, qint64 mostBytes, Asker asker,
             std::function<void(int status, QByteArray body, QString failure)> done);

  AiOptions m_options;
  Call m_call;
  QNetworkAccessManager* m_network;
};

}  // namespace qv::server
