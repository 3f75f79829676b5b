#include "client/protocol/client.h"

#include "client/protocol/connectivity_monitor.h"
#include "client/protocol/key_provider.h"
#include "client/protocol/protocol.h"
#include "client/protocol/remote_call_exception.h"
#include "client/protocol/server_exception.h"
#include "client/protocol/streams/method_stream_manager.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <coroutine>
#include <cstring>

namespace qv {
namespace {

// Stateless, so one serves every client of the process.
Clock& processClock() {
  static QtClock clock;
  return clock;
}

constexpr qint64 kReplyReadBuffer = 1024 * 1024;

bool isLoopbackHost(const QString& host) {
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

QString normalisedApiUrl(const QString& apiUrl) {
  const QUrl url(apiUrl);
  if (url.scheme().compare(u"http", Qt::CaseInsensitive) == 0 && !isLoopbackHost(url.host())) {
    throw ArgumentError(QStringLiteral("The server address %1 uses http:// to another computer; the sign-in token "
                                       "would travel unencrypted. Use https://.")
                            .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
  }
  return apiUrl.endsWith(u'/') ? apiUrl : apiUrl + u'/';
}

// A request body that the HTTP stack cannot rewind while no answer has come. When a connection closes
// before the answer (a dropped connection, a garbled status line), Qt's HTTP stack sends the request
// again on its own, up to three more times, and a create or an append would be applied as often. It
// can resend only a body it can rewind: with this one such a request fails instead
// (ContentReSendError), and the caller's own rules decide whether the call may be made again. Once
// the reply's head is here (a redirect, which the stack rewinds for but the client does not follow)
// rewinding sends nothing again.
class OneShotBody final : public QIODevice {
 public:
  explicit OneShotBody(QByteArray bytes) : m_bytes(std::move(bytes)) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  // The reply whose head allows a rewind; the body is its child from then on.
  void belongTo(QNetworkReply* reply) { setParent(reply); }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return m_bytes.size() - m_read; }
  bool reset() override {
    const auto* reply = qobject_cast<const QNetworkReply*>(parent());
    if (!reply || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return false;
    m_read = 0;
    return true;
  }

 protected:
  qint64 readData(char* data, qint64 max) override {
    const qint64 n = std::min(max, qint64(m_bytes.size()) - m_read);
    if (n <= 0) return -1;
    std::memcpy(data, m_bytes.constData() + m_read, std::size_t(n));
    m_read += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray m_bytes;
  qint64 m_read = 0;
};

// Failures below HTTP: the connection could not be made or broke. TLS and protocol errors are not
// among them and reach the caller as they are.
bool isSocketFailure(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
      return true;
    default:
      return false;
  }
}

// A reply body as quoted in a failure's message: at most kQuotedBodyLength characters (never half of a
// surrogate pair), with "…" when it was cut. A server can send megabytes of "Bad request".
constexpr qsizetype kQuotedBodyLength = 500;
QString quotedBody(const QByteArray& body) {
  // No character takes more than four bytes, so this prefix holds enough of them.
  QString text = QString::fromUtf8(body.left(kQuotedBodyLength * 4));
  if (text.size() <= kQuotedBodyLength) return text;
  qsizetype cut = kQuotedBodyLength;
  if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
  text.truncate(cut);
  return text + QChar(0x2026);
}

// The errors the HTTP stack sets for a reply whose status is not 2xx; the status says it all.
bool isStatusError(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
      return true;
    default:
      return false;
  }
}

// A time limit as a message says it: in whole minutes when it is some, else in seconds.
QString limitText(std::chrono::milliseconds limit) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
  if (seconds.count() >= 120 && seconds.count() % 60 == 0) return QStringLiteral("%1 minutes").arg(qint64(seconds.count() / 60));
  return QStringLiteral("%1 seconds").arg(qint64(seconds.count()));
}

// Aborted from the event loop: the caller resumes (with CallCancelledError) only after whatever
// cancelled, often a closing screen, has finished.
void abortLater(const QPointer<QNetworkReply>& reply) {
  if (!reply) return;
  QMetaObject::invokeMethod(
      reply.data(), [reply] { if (reply && !reply->isFinished()) reply->abort(); }, Qt::QueuedConnection);
}

// How far a reply has come; shared with the reply's handlers, which may run after the call is over.
struct ReplyProgress {
  bool headArrived = false, requestSent = false, timedOut = false, bodyTimedOut = false, tooLarge = false;
  QByteArray received;
};

// Waits for ever: what a call of a client that is gone awaits instead of going on.
struct Abandoned {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept {}
  void await_resume() const noexcept {}
};

}  // namespace

struct CallGroup::State {
  bool cancelled = false;
  std::vector<QPointer<QNetworkReply>> replies;
};

CallGroup::CallGroup() : m_state(std::make_shared<State>()) {}

CallGroup::~CallGroup() { cancel(); }

void CallGroup::cancel() {
  // The calls under way keep the old state and see it cancelled; new ones start afresh.
  const std::shared_ptr<State> dropped = std::exchange(m_state, std::make_shared<State>());
  dropped->cancelled = true;
  for (const QPointer<QNetworkReply>& reply : std::exchange(dropped->replies, {})) abortLater(reply);
}

void CallGroup::Member::add(QNetworkReply* reply) const {
  if (!m_state || !reply) return;
  const QPointer<QNetworkReply> guard(reply);
  if (m_state->cancelled) return abortLater(guard);
  std::erase_if(m_state->replies, [](const QPointer<QNetworkReply>& r) { return r.isNull(); });
  m_state->replies.push_back(guard);
}

bool CallGroup::Member::cancelled() const { return m_state && m_state->cancelled; }

Client::CallScope::CallScope(Client& client, CallGroup& group)
    : m_client(client), m_previous(std::exchange(client.m_group, group.m_state)) {}

Client::CallScope::~CallScope() { m_client.m_group = std::move(m_previous); }

namespace {

void throwIfCancelled(const std::shared_ptr<CallGroup::State>& group) {
  if (group && group->cancelled) throw CallCancelledError(QStringLiteral("The call was cancelled"));
}

}  // namespace

Client::Client(const QString& apiUrl, Clock* clock, QObject* parent)
    : QObject(parent),
      m_apiUrl(normalisedApiUrl(apiUrl)),
      m_clock(clock ? clock : &processClock()),
      m_network(new QNetworkAccessManager(this)) {
  // Redirects are never followed: a moved server must not receive the token somewhere else.
  m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

struct Client::PendingReply {
  std::shared_ptr<ReplyProgress> progress;
  std::unique_ptr<TimerHandle> headTimer, bodyTimer;
};

Client::~Client() {
  // The replies are deleted with the network manager, a child of the client, and the calls waiting for
  // them are never resumed. What those calls hold is let go here: their timers and the body so far.
  *m_alive = false;
  for (PendingReply* pending : m_pending) {
    pending->headTimer.reset();
    pending->bodyTimer.reset();
    pending->progress->received = QByteArray();
  }
}

void Client::setKeyProvider(KeyProvider* provider) {
  m_keyProvider = provider;
  if (m_streams) m_streams->setKeyProvider(provider);
}

void Client::setConnectivityMonitor(ConnectivityMonitor* monitor) { m_connectivity = monitor; }

std::vector<std::pair<QString, Endpoint*>> Client::endpointRefLookup() {
  return {{QStringLiteral("emailIdp"), &emailIdp}, {QStringLiteral("jwtRefresh"), &jwtRefresh}, {QStringLiteral("author"), &author}, {QStringLiteral("comicBook"), &comicBook}, {QStringLiteral("coverComposition"), &coverComposition}, {QStringLiteral("activityLog"), &activityLog}, {QStringLiteral("admin"), &admin}, {QStringLiteral("aiChat"), &aiChat}, {QStringLiteral("aiEditor"), &aiEditor}, {QStringLiteral("aiGenerate"), &aiGenerate}, {QStringLiteral("backup"), &backup}, {QStringLiteral("blog"), &blog}, {QStringLiteral("bookFormat"), &bookFormat}, {QStringLiteral("bookPart"), &bookPart}, {QStringLiteral("bugReport"), &bugReport}, {QStringLiteral("build"), &build}, {QStringLiteral("chat"), &chat}, {QStringLiteral("cli"), &cli}, {QStringLiteral("cloudStorage"), &cloudStorage}, {QStringLiteral("colorScheme"), &colorScheme}, {QStringLiteral("connectorOAuth"), &connectorOAuth}, {QStringLiteral("coverArtGenerator"), &coverArtGenerator}, {QStringLiteral("discussion"), &discussion}, {QStringLiteral("downloadAccess"), &downloadAccess}, {QStringLiteral("fileUpload"), &fileUpload}, {QStringLiteral("illustration"), &illustration}, {QStringLiteral("manuscriptAnalysis"), &manuscriptAnalysis}, {QStringLiteral("marketingProfile"), &marketingProfile}, {QStringLiteral("nameGenerator"), &nameGenerator}, {QStringLiteral("notificationPreferences"), &notificationPreferences}, {QStringLiteral("notificationUpdates"), &notificationUpdates}, {QStringLiteral("notifications"), &notifications}, {QStringLiteral("plotThread"), &plotThread}, {QStringLiteral("plugins"), &plugins}, {QStringLiteral("presence"), &presence}, {QStringLiteral("projectUpdates"), &projectUpdates}, {QStringLiteral("releaseUpdates"), &releaseUpdates}, {QStringLiteral("releases"), &releases}, {QStringLiteral("sceneRevisions"), &sceneRevisions}, {QStringLiteral("search"), &search}, {QStringLiteral("social"), &social}, {QStringLiteral("sshRelay"), &sshRelay}, {QStringLiteral("supportTicket"), &supportTicket}, {QStringLiteral("supportTicketPublic"), &supportTicketPublic}, {QStringLiteral("task"), &task}, {QStringLiteral("team"), &team}, {QStringLiteral("userApiKeys"), &userApiKeys}, {QStringLiteral("worldNodeMention"), &worldNodeMention}, {QStringLiteral("greeting"), &greeting}, {QStringLiteral("pictureBook"), &pictureBook}, {QStringLiteral("mindMap"), &mindMap}, {QStringLiteral("note"), &note}, {QStringLiteral("planningFolder"), &planningFolder}, {QStringLiteral("plot"), &plot}, {QStringLiteral("researchBoard"), &researchBoard}, {QStringLiteral("timeline"), &timeline}, {QStringLiteral("collaborator"), &collaborator}, {QStringLiteral("comment"), &comment}, {QStringLiteral("creativeProgress"), &creativeProgress}, {QStringLiteral("creativeReview"), &creativeReview}, {QStringLiteral("frontMatter"), &frontMatter}, {QStringLiteral("projects"), &projects}, {QStringLiteral("sceneTags"), &sceneTags}, {QStringLiteral("screenplay"), &screenplay}, {QStringLiteral("quest"), &quest}, {QStringLiteral("storyAssist"), &storyAssist}, {QStringLiteral("world"), &world}};
}

Endpoint* Client::endpointNamed(QStringView name) {
  for (const auto& [key, endpoint] : endpointRefLookup()) {
    if (key == name) return endpoint;
  }
  return nullptr;
}

std::vector<std::pair<QString, ModuleCaller*>> Client::moduleLookup() {
  return {{modules.emailAuth.name(), &modules.emailAuth},
          {modules.legacyAuth.name(), &modules.legacyAuth},
          {modules.authCore.name(), &modules.authCore}};
}

MethodStreamManager& Client::streams() {
  if (!m_streams) {
    m_streams = new MethodStreamManager(QUrl(m_apiUrl), *m_clock, this);
    m_streams->setKeyProvider(m_keyProvider);
  }
  return *m_streams;
}

bool Client::runsLong(QStringView endpoint, QStringView method) {
  // The server answers these when a model has finished: a book's critique is one model call per part
  // of the book and more to merge them, a picture one call that an image model may take minutes for.
  static const std::pair<QStringView, QStringView> kLong[] = {{u"manuscriptAnalysis", u"analyzeBook"},
                                                             {u"illustration", u"generate"},
                                                             {u"illustration", u"variant"},
                                                             {u"coverArtGenerator", u"generateCoverArt"}};
  return std::any_of(std::begin(kLong), std::end(kLong),
                     [&](const auto& call) { return call.first == endpoint && call.second == method; });
}

QCoro::Task<QByteArray> Client::callRaw(QString endpoint, QString method, CallArguments arguments,
                                        bool authenticated) {
  // The key provider is not the client's and may answer after the client has gone.
  const std::shared_ptr<bool> alive = m_alive;
  // Taken before the first suspension, while the caller's scope is still open.
  const std::shared_ptr<CallGroup::State> group = m_group;
  const QByteArray body = arguments.encode(method);
  const std::chrono::milliseconds headTime =
      runsLong(endpoint, method) ? m_replyLimits.longHeadTime : m_replyLimits.headTime;
  for (int attempt = 0;; ++attempt) {
    throwIfCancelled(group);
    std::optional<QString> authorization;
    if (authenticated && m_keyProvider) {
      authorization = co_await m_keyProvider->authorizationValue();
      if (!*alive) co_await Abandoned{};
      throwIfCancelled(group);
    }
    Reply reply;
    std::exception_ptr unreached;
    try {
      reply = co_await send(endpoint, body, authorization, group, headTime);
    } catch (const RemoteCallException& e) {
      if (e.statusCode() != -1) throw;
      unreached = std::current_exception();
    } catch (const CallTimeoutError&) {
      unreached = std::current_exception();
    }
    if (unreached) {
      noteAnswer(false);
      std::rethrow_exception(unreached);
    }
    noteAnswer(reply.status != 502 && reply.status != 503 && reply.status != 504);
    if (reply.status == 200) co_return reply.body;
    std::exception_ptr failure = failureFor(reply.status, reply.body);
    // Only the plain 401 of the status table earns a retry, and only once. A call sent without
    // authorization (the token renewal itself) is never retried: its refresh would wait on itself.
    const bool plain401 = reply.status == 401 && [&] {
      try {
        std::rethrow_exception(failure);
      } catch (const RemoteCallException&) {
        return true;
      } catch (...) {
        return false;
      }
    }();
    if (plain401 && attempt == 0 && authenticated && m_keyProvider) {
      const RefreshResult refreshed = co_await m_keyProvider->refresh(false);
      if (!*alive) co_await Abandoned{};
      throwIfCancelled(group);
      if (refreshed == RefreshResult::succeeded) continue;
    }
    std::rethrow_exception(failure);
  }
}

void Client::noteAnswer(bool answered) {
  m_serverAnswering = answered;
  emit serverAnswered(answered);
}

QCoro::Task<Client::Reply> Client::send(QString endpoint, QByteArray body, std::optional<QString> authorization,
                                        std::shared_ptr<CallGroup::State> group, std::chrono::milliseconds headTime) {
  QNetworkRequest request(QUrl(m_apiUrl + endpoint));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
  request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
  if (authorization) request.setRawHeader(QByteArrayLiteral("authorization"), authorization->toUtf8());
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // Sent once per call: the stack must neither copy the body into a buffer it could send again nor
  // rewind it (see OneShotBody).
  request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);

  // The reply is a child of the network manager: it goes with the client, else once it has been read.
  auto* upload = new OneShotBody(body);
  QNetworkReply* raw = m_network->post(request, upload);
  upload->belongTo(raw);
  const QPointer<QNetworkReply> guard(raw);
  const auto release = qScopeGuard([guard] {
    if (guard) guard->deleteLater();
  });
  if (group) {
    std::erase_if(group->replies, [](const QPointer<QNetworkReply>& r) { return r.isNull(); });
    group->replies.push_back(guard);
  }
  // The reply head must come within its limit, and the whole body within another one. The body is
  // taken as it arrives, so a reply larger than the cap is stopped there instead of filling memory.
  auto progress = std::make_shared<ReplyProgress>();
  PendingReply pending{progress, nullptr, nullptr};
  const qint64 maxBody = m_replyLimits.maxBodyBytes;
  const std::chrono::milliseconds bodyTime = m_replyLimits.bodyTime;
  Clock* clock = m_clock;
  // Without a read buffer limit the HTTP stack's thread reads the socket as fast as the server sends
  // and keeps what it read for this thread; with one it stops reading until the body below has been
  // taken. The stack passes the limit on to its thread only once the request has started there (a
  // limit set before is kept here but never reaches it), so it is set again from the event loop,
  // after the start that post() queued.
  raw->setReadBufferSize(kReplyReadBuffer);
  QMetaObject::invokeMethod(
      raw, [guard] { guard->setReadBufferSize(kReplyReadBuffer); }, Qt::QueuedConnection);
  pending.headTimer = clock->singleShot(headTime, [progress, guard] {
    if (!guard) return;
    progress->timedOut = true;
    guard->abort();
  });
  const auto stopTooLarge = [progress, guard] {
    progress->tooLarge = true;
    progress->received.clear();
    if (guard) guard->abort();
  };
  // The handlers hold nothing of the client. They run only while the reply is there, and this call's
  // state outlives them: the call disconnects them before it ends, and it is never resumed when the
  // reply goes with the client.
  connect(raw, &QNetworkReply::requestSent, raw, [progress, sent = m_requestsSent] {
    progress->requestSent = true;
    ++*sent;
  });
  connect(raw, &QNetworkReply::metaDataChanged, raw,
          [progress, guard, stopTooLarge, maxBody, bodyTime, clock, pending = &pending] {
            if (progress->headArrived || !guard) return;
            progress->headArrived = true;
            pending->headTimer.reset();
            pending->bodyTimer = clock->singleShot(bodyTime, [progress, guard] {
              if (!guard || guard->isFinished()) return;
              progress->bodyTimedOut = true;
              guard->abort();
            });
            const QVariant declared = guard->header(QNetworkRequest::ContentLengthHeader);
            if (declared.isValid() && declared.toLongLong() > maxBody) stopTooLarge();
          });
  connect(raw, &QNetworkReply::readyRead, raw, [progress, guard, stopTooLarge, maxBody] {
    if (!guard || progress->tooLarge) return;
    if (progress->received.size() + guard->bytesAvailable() > maxBody) {
      stopTooLarge();
      return;
    }
    progress->received += guard->readAll();
  });
  // The HTTP stack may hand over more than the read buffer at once; its count stops the reply as soon
  // as the cap is passed, before readyRead comes round.
  connect(raw, &QNetworkReply::downloadProgress, raw, [progress, stopTooLarge, maxBody](qint64 received, qint64) {
    if (!progress->tooLarge && received > maxBody) stopTooLarge();
  });

  // A reply that goes with the client does not finish, and this call is not resumed; should the HTTP
  // stack finish it on its way out all the same, the call stops there.
  const std::shared_ptr<bool> alive = m_alive;
  m_pending.insert(&pending);
  co_await raw;
  if (!*alive) co_await Abandoned{};
  m_pending.erase(&pending);
  QObject::disconnect(raw, nullptr, raw, nullptr);
  pending.headTimer.reset();
  pending.bodyTimer.reset();
  throwIfCancelled(group);

  if (progress->timedOut && !progress->headArrived) {
    if (!progress->requestSent) {
      throw RemoteCallException(QStringLiteral("Connection timed out"), -1);
    }
    throw CallTimeoutError(QStringLiteral("The server did not answer within %1").arg(limitText(headTime)));
  }
  if (progress->tooLarge) throw ReplyTooLargeError(QStringLiteral("Reply too large"));
  if (progress->bodyTimedOut) {
    throw CallTimeoutError(QStringLiteral("The server's reply did not finish within %1").arg(limitText(bodyTime)));
  }
  const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError error = raw->error();
  if (isSocketFailure(error) || error == QNetworkReply::OperationCanceledError) {
    throw RemoteCallException(raw->errorString(), -1);
  }
  // The connection closed before a valid answer and the stack would have sent the call again.
  if (error == QNetworkReply::ContentReSendError) {
    throw RemoteCallException(QStringLiteral("The server closed the connection without a valid answer"), -1);
  }
  if (!status.isValid()) throw Error(raw->errorString());
  // An HTTP status other than 200 also sets an error; anything else (a body that could not be
  // decompressed, a broken transfer) is the transfer's own failure and is reported as such, not as
  // an unreadable body.
  if (error != QNetworkReply::NoError && (status.toInt() == 200 || !isStatusError(error))) {
    throw Error(QStringLiteral("The server's reply could not be received: ") + raw->errorString());
  }
  if (progress->received.size() + raw->bytesAvailable() > maxBody) throw ReplyTooLargeError(QStringLiteral("Reply too large"));
  progress->received += raw->readAll();
  co_return Reply{status.toInt(), std::move(progress->received)};
}

std::exception_ptr Client::failureFor(int status, const QByteArray& body) {
  bool isJson = false;
  if (!body.isEmpty()) {
    try {
      const Json envelope = parseJson(body);
      isJson = true;
      if (envelope.is_object() && envelope.contains("className")) {
        const std::any value = Protocol::instance().deserializeByClassName(envelope);
        if (std::exception_ptr record = serverExceptionFor(value)) return record;
      }
    } catch (...) {
      // Not an envelope the registry can read: the status decides.
    }
  }
  const QString text = quotedBody(body);
  switch (status) {
    case 400:
      return std::make_exception_ptr(RemoteCallException(
          text.isEmpty() ? QStringLiteral("Bad request") : QStringLiteral("Bad request: ") + text, 400));
    case 401: return std::make_exception_ptr(RemoteCallException(QStringLiteral("Unauthorized"), 401));
    case 403: return std::make_exception_ptr(RemoteCallException(QStringLiteral("Forbidden"), 403));
    case 404: return std::make_exception_ptr(RemoteCallException(QStringLiteral("Not found"), 404));
    // A too large request and the server's own failure carry the server's words, when it sent words
    // (a text, not JSON data), as a bad request does.
    case 413:
      return std::make_exception_ptr(RemoteCallException(
          text.isEmpty() || isJson ? QStringLiteral("Request too large") : QStringLiteral("Request too large: ") + text, 413));
    case 500:
      return std::make_exception_ptr(RemoteCallException(
          text.isEmpty() || isJson ? QStringLiteral("Internal server error") : QStringLiteral("Internal server error: ") + text,
          500));
    default:
      return std::make_exception_ptr(RemoteCallException(QStringLiteral("Unknown error, data: ") + text, status));
  }
}

namespace detail {
std::unique_ptr<MethodStream> openStream(Client& client, const QString& endpoint, const Uuid* id, const char* idName) {
  CallArguments arguments;
  if (id) arguments.addJson(idName, Json(id->toString().toStdString()));
  return client.streams().open(endpoint, QStringLiteral("connect"), std::move(arguments));
}
}  // namespace detail

}  // namespace qv

