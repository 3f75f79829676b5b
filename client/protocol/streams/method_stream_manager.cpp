/*
 * Runs many method streams over one WebSocket that is opened on demand and closed when no stream
 * uses it. An open waits for the connection, registers an entry under its key, fetches the
 * authorization and sends "omsc"; the server's "omsr" then accepts or refuses it. Later frames are
 * routed to their stream by the same key. Each way a stream can end passes through endStream,
 * except the destructor, which marks streams ended without signals. Slots and suspended coroutines
 * may cancel streams or destroy objects, so state is changed before signals go out and checked
 * again after each co_await.
 */
#include "client/protocol/streams/method_stream_manager.h"

#include "client/protocol/key_provider.h"
#include "client/protocol/protocol.h"
#include "client/protocol/remote_call_exception.h"
#include "client/protocol/server_exception.h"
#include "client/protocol/streams/method_stream.h"
#include "platform/async/clock.h"
#include "platform/core/uuid.h"
#include "platform/json/json.h"

#include <QDebug>
#include <QWebSocket>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <set>

namespace qv {
namespace {

// The name of the one input stream: announced under "is" in the open and repeated as "p" in frames
// about the input.
const QString kIncoming = QStringLiteral("incoming");
const QString kListenError = QStringLiteral("Method stream WebSocket listen error: ");

std::exception_ptr streamError(const QString& text) { return std::make_exception_ptr(MethodStreamError(text)); }

// A message that does not have the agreed form; answered with "brm".
class UnreadableMessage : public Error {
 public:
  using Error::Error;
};

// The reference points into `data`, so it is good only as long as that object lives and is not
// changed.
const Json& member(const Json& data, const char* key) {
  const auto it = data.find(key);
  if (it == data.end()) throw UnreadableMessage(QStringLiteral("missing \"%1\"").arg(QLatin1String(key)));
  return *it;
}
QString text(const Json& data, const char* key) {
  const Json& value = member(data, key);
  if (!value.is_string()) throw UnreadableMessage(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
  return jsonToQString(value.get_ref<const std::string&>());
}
// Parsing and printing again brings the id into the form that Uuid::mint().toString() gave the
// key, so the lookup does not depend on how the server spelled it.
QString cidOf(const Json& data) {
  Uuid id;
  if (!Uuid::tryParse(text(data, "cid"), id)) throw UnreadableMessage(QStringLiteral("\"cid\" is not a UUID"));
  return id.toString();
}
// Absent and null both mean "not given", but a value of another kind still throws through text().
std::optional<QString> optionalText(const Json& data, const char* key) {
  const auto it = data.find(key);
  if (it == data.end() || it->is_null()) return std::nullopt;
  return text(data, key);
}

// Words a refused open as the HTTP failure an ordinary call would raise, so callers handle both
// alike. "invalidArguments" falls through to 400.
std::exception_ptr refusal(const QString& res) {
  if (res == u"endpointNotFound") return std::make_exception_ptr(RemoteCallException(QStringLiteral("Not found"), 404));
  if (res == u"authenticationFailed") {
    return std::make_exception_ptr(RemoteCallException(QStringLiteral("Unauthorized"), 401));
  }
  if (res == u"authorizationDeclined") {
    return std::make_exception_ptr(RemoteCallException(QStringLiteral("Forbidden"), 403));
  }
  return std::make_exception_ptr(RemoteCallException(QStringLiteral("Bad request"), 400));
}

}  // namespace

// The timers below call back into `this` without a guard: each handle is a member, so it is
// cancelled when the manager goes.
MethodStreamManager::MethodStreamManager(QUrl apiUrl, Clock& clock, QObject* parent)
    : QObject(parent), m_url(streamUrl(apiUrl)), m_clock(clock) {}

MethodStreamManager::~MethodStreamManager() {
  // Streams outlive no manager: end them quietly, without sending anything.
  for (const auto& entry : std::as_const(m_entries)) {
    if (entry->stream) {
      // Cutting the link keeps the stream's own destructor and cancel() from calling into a
      // manager that is gone.
      entry->stream->m_manager = nullptr;
      entry->stream->m_ended = true;
    }
  }
  m_entries.clear();
  if (m_socket) {
    // Disconnected first, so that signals raised by abort() do not run the handlers on a manager
    // being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
  }
}

QUrl MethodStreamManager::streamUrl(const QUrl& apiUrl) {
  QUrl url = apiUrl;
  if (url.scheme() == u"http") url.setScheme(QStringLiteral("ws"));
  if (url.scheme() == u"https") url.setScheme(QStringLiteral("wss"));
  url.setPath(QStringLiteral("/v1/websocket"));
  return url;
}

bool MethodStreamManager::isConnected() const { return m_state == State::open; }

QString MethodStreamManager::keyOf(const QString& cid, const QString& endpoint, const QString& method) const {
  return cid + u':' + endpoint + u':' + method;
}

// The task is not awaited: the caller gets the stream at once and learns of a failure through its
// signals. The coroutine holds a QPointer because the caller owns the stream and may delete it
// meanwhile.
std::unique_ptr<MethodStream> MethodStreamManager::open(QString endpoint, QString method, CallArguments arguments) {
  std::unique_ptr<MethodStream> stream(new MethodStream(*this, std::move(endpoint), std::move(method)));
  runOpen(QPointer<MethodStream>(stream.get()), arguments.encode(), false);
  return stream;
}

// `retried` is true for the second try after a token refresh; onAnswer reads it from the entry to
// refuse a third.
QCoro::Task<> MethodStreamManager::runOpen(QPointer<MethodStream> stream, QByteArray argsText, bool retried) {
  QPointer<MethodStreamManager> self(this);
  const QString failure = co_await connectIfNeeded();
  // `self` has to be tested before any member is touched, since the manager may have been
  // destroyed during the wait.
  if (!self) co_return;
  if (!stream || stream->m_ended) {
    // The connection may have been made just for this stream, which no longer needs it.
    closeIfUnused();
    co_return;
  }
  if (!failure.isEmpty()) {
    endStream(stream, streamError(failure));
    co_return;
  }
  auto entry = std::make_shared<Entry>();
  entry->stream = stream;
  entry->endpoint = stream->m_endpoint;
  entry->method = stream->m_method;
  // Each try gets a fresh id and so a fresh key; a late answer to an earlier try finds no entry.
  entry->cid = Uuid::mint().toString();
  entry->argsText = argsText;
  entry->retried = retried;
  const QString key = keyOf(entry->cid, entry->endpoint, entry->method);
  stream->m_key = key;
  // Registered before the token is fetched, so that a cancel or a lost connection during that wait
  // can remove the entry, which the check after the wait notices.
  m_entries.insert(key, entry);

  std::optional<QString> authorization;
  if (m_keyProvider) {
    try {
      authorization = co_await m_keyProvider->authorizationValue();
    } catch (...) {
      if (!self) co_return;
      m_entries.remove(key);
      endStream(stream, std::current_exception());
      closeIfUnused();
      co_return;
    }
  }
  // The connection may have closed, or the caller cancelled, while the token was renewed.
  if (!self || !stream || m_entries.value(key) != entry || m_state != State::open) co_return;

  // The arguments travel as JSON text inside a string, not as a nested object.
  Json data = Json::object();
  data["en"] = entry->endpoint.toStdString();
  data["m"] = entry->method.toStdString();
  data["cid"] = entry->cid.toStdString();
  data["args"] = argsText.toStdString();
  data["is"] = Json::array({kIncoming.toStdString()});
  if (authorization) data["auth"] = authorization->toStdString();
  sendFrame("omsc", &data);
  // From here on the server may know the stream, so ending it early also sends a "cmsc". Before
  // this point the entry is just dropped.
  entry->sent = true;
  // The entry may outlive the manager in a suspended open, hence the guard.
  entry->answerTimer = m_clock.singleShot(m_timings.openAnswer, [self, key] {
    if (self) self->onAnswerTimeout(key);
  });
}

// Renews the token once and opens the stream again under a new id. A refresh that throws leaves
// `result` at failedOtherwise and ends the stream with the same 401 as a refresh that did not
// succeed.
QCoro::Task<> MethodStreamManager::refreshAndReopen(QPointer<MethodStream> stream, QByteArray argsText) {
  QPointer<MethodStreamManager> self(this);
  RefreshResult result = RefreshResult::failedOtherwise;
  try {
    result = co_await m_keyProvider->refresh(false);
  } catch (...) {
  }
  // A cancel during the refresh finds no entry in the table but still marks the stream ended,
  // which stops the reopening here.
  if (!self || !stream || stream->m_ended) co_return;
  if (result == RefreshResult::succeeded) {
    co_await runOpen(stream, argsText, true);
  } else {
    endStream(stream, refusal(QStringLiteral("authenticationFailed")));
  }
}

// Returns an empty text on success and the failure otherwise. Opens that arrive during an attempt
// start no second socket; they wait for the same signal.
QCoro::Task<QString> MethodStreamManager::connectIfNeeded() {
  if (m_state == State::open) co_return QString();
  if (m_state == State::absent) startConnecting();
  const QString failure = co_await qCoro(this, &MethodStreamManager::connectAttemptFinished);
  co_return failure;
}

void MethodStreamManager::startConnecting() {
  m_state = State::connecting;
  m_attemptPending = true;
  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  m_socket = socket;
  // A larger message closes the socket (with a "too much data" close code) instead of being
  // gathered in memory.
  socket->setMaxAllowedIncomingMessageSize(quint64(m_timings.maxMessageBytes));
  socket->setMaxAllowedIncomingFrameSize(quint64(m_timings.maxMessageBytes));
  // A finished handshake does not count as connected yet. The ping draws a first message from the
  // server, and that message moves the state to open; the attempt limit starts anew for this wait.
  connect(socket, &QWebSocket::connected, this, [this, socket] {
    // closeConnection clears m_socket, so a signal from a socket already given up is ignored here
    // and in the handlers below.
    if (socket != m_socket) return;
    sendFrame("ping", nullptr);
    startAttemptTimer();
  });
  connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& message) {
    if (socket == m_socket) onTextMessage(message);
  });
  connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
    if (socket != m_socket) return;
    if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
      closeConnection(kListenError + QStringLiteral("a message was larger than %1 bytes").arg(m_timings.maxMessageBytes));
      return;
    }
    // Only an error before the handshake finished is worded as a failed connect; after it, even
    // while the first message is awaited, it is a listen error.
    closeConnection(m_state == State::connecting && socket->state() != QAbstractSocket::ConnectedState
                        ? QStringLiteral("Method stream WebSocket failed to connect with error: ") + socket->errorString()
                        : kListenError + socket->errorString());
  });
  // One broken connection can raise both an error and this signal. Whichever comes first closes
  // the connection and detaches the socket, so its wording is the one streams see.
  connect(socket, &QWebSocket::disconnected, this, [this, socket] {
    if (socket != m_socket) return;
    if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
      closeConnection(kListenError + QStringLiteral("a message was larger than %1 bytes").arg(m_timings.maxMessageBytes));
      return;
    }
    closeConnection(m_state == State::connecting
                        ? QStringLiteral("Method stream WebSocket failed to connect with error: ") + socket->errorString()
                        : QStringLiteral("Method stream WebSocket connection closed"));
  });
  // The handshake itself is bounded by the same attempt limit.
  startAttemptTimer();
  socket->open(m_url);
}

void MethodStreamManager::startAttemptTimer() {
  m_attemptTimer = m_clock.singleShot(m_timings.connectAttempt, [this] { onAttemptTimeout(); });
}

void MethodStreamManager::onAttemptTimeout() {
  if (m_state != State::connecting) return;
  // Tells a server that accepted the socket but sent nothing from one that was not reached at all.
  closeConnection(m_socket && m_socket->state() == QAbstractSocket::ConnectedState
                      ? QStringLiteral("Method stream connection attempt timed out")
                      : QStringLiteral("Method stream WebSocket failed to connect with error: Connection timed out"));
}

void MethodStreamManager::onTextMessage(const QString& message) {
  // Noted before parsing: even an unreadable message proves that the connection is alive,
  // completes a pending attempt and restarts the idle wait.
  m_lastReceived = m_clock.monotonicMillis();
  if (m_state == State::connecting) {
    m_state = State::open;
    m_attemptTimer.reset();
    m_pingTimer = m_clock.repeating(m_timings.keepAlive, [this] {
      if (m_state == State::open) sendFrame("ping", nullptr);
    });
  }
  m_idleTimer = m_clock.singleShot(m_timings.idle, [this] { onIdleCheck(); });

  // Declared outside the try block so that the handler below sees how far reading got. A frame
  // with an unknown type fails before `data` is filled, so it ends no stream.
  QString type;
  Json data;
  try {
    const QByteArray bytes = message.toUtf8();
    Json frame = parseJson(bytes);
    if (!frame.is_object()) throw UnreadableMessage(QStringLiteral("not a JSON object"));
    type = text(frame, "type");
    static const std::set<QString> kTypes{"ping", "pong", "omsc", "omsr", "cmsc", "msm", "msse", "brm"};
    if (!kTypes.count(type)) throw UnreadableMessage(QStringLiteral("unknown message type \"%1\"").arg(type));
    if (type != u"ping" && type != u"pong") {
      data = member(frame, "data");
      if (!data.is_object()) throw UnreadableMessage(QStringLiteral("\"data\" is not an object"));
    }
    handleMessage(type, data);
  } catch (const std::exception& error) {
    // The connection can have been closed while the message was handled, and then there is nobody
    // to answer.
    if (m_state == State::absent) return;
    const auto* known = dynamic_cast<const Error*>(&error);
    const QString reason = known ? known->message() : QString::fromUtf8(error.what());
    // A "brm" is not answered with another "brm". It does not say which stream it concerns, so the
    // whole connection is closed with the reason.
    if (type == u"brm") {
      closeConnection(kListenError + reason);
      return;
    }
    Json brm = Json::object();
    brm["req"] = message.toStdString();
    sendFrame("brm", &brm);
    // One message a newer server sends, or one that went wrong, costs at most the stream it names:
    // the socket and the other streams stay open.
    failNamedStream(data, kListenError + reason);
  }
  // Waiting opens are resumed after the first message is handled. If handling it closed the
  // connection, closeConnection has already reported the attempt and cleared the flag.
  if (m_attemptPending && m_state == State::open) {
    m_attemptPending = false;
    emit connectAttemptFinished(QString());
  }
}

// Ends just the stream that an unreadable message names. Data lacking a usable "cid", "en" or "m"
// leaves `entry` null, and the failure is only logged.
void MethodStreamManager::failNamedStream(const Json& data, const QString& failure) {
  std::shared_ptr<Entry> entry;
  try {
    if (data.is_object()) entry = m_entries.value(keyOf(cidOf(data), text(data, "en"), text(data, "m")));
  } catch (const std::exception&) {
  }
  if (!entry) {
    qDebug().noquote() << QStringLiteral("Ignored a stream message naming no open stream: %1").arg(failure);
    return;
  }
  m_entries.remove(keyOf(entry->cid, entry->endpoint, entry->method));
  entry->answerTimer.reset();
  if (entry->sent) sendClose(*entry, "error");
  endStream(entry->stream, streamError(failure));
  closeIfUnused();
}

void MethodStreamManager::handleMessage(const QString& type, const Json& data) {
  if (type == u"ping") {
    sendFrame("pong", nullptr);
  } else if (type == u"omsr") {
    const QString cid = cidOf(data);
    const QString res = text(data, "res");
    static const std::set<QString> kKinds{"success", "endpointNotFound", "authenticationFailed",
                                          "authorizationDeclined", "invalidArguments"};
    // Checked before onAnswer runs, so an unknown kind leaves the entry pending and the catch in
    // onTextMessage fails that stream.
    if (!kKinds.count(res)) throw UnreadableMessage(QStringLiteral("unknown response kind \"%1\"").arg(res));
    onAnswer(keyOf(cid, text(data, "en"), text(data, "m")), res);
  } else if (type == u"msm") {
    const QString cid = cidOf(data);
    const QString endpoint = text(data, "en");
    const QString method = text(data, "m");
    // Decoded before the lookup: a value that cannot be decoded throws even when no stream has
    // this key.
    const std::any value = Protocol::instance().deserializeByClassName(member(data, "o"));
    // This copy of the shared pointer keeps the entry alive when a slot of received() cancels the
    // stream and so removes it from the table.
    const auto entry = m_entries.value(keyOf(cid, endpoint, method));
    if (entry && !entry->pending && entry->stream && !entry->stream->m_ended) {
      emit entry->stream->received(value);
    } else {
      // A value for a stream that is unknown, not yet accepted or ended is answered with a close,
      // built from the ids in the message, to stop the server sending more.
      Entry unknown;
      unknown.endpoint = endpoint;
      unknown.method = method;
      unknown.cid = cid;
      sendClose(unknown, "error");
    }
  } else if (type == u"msse") {
    const QString key = keyOf(cidOf(data), text(data, "en"), text(data, "m"));
    const std::any value = Protocol::instance().deserializeByClassName(member(data, "ex"));
    std::exception_ptr error = serverExceptionFor(value);
    if (!error) error = streamError(QStringLiteral("Method stream ended with an exception"));
    // take() removes the entry before the stream's signals run, so a slot calling cancel() or
    // open() sees a settled table.
    if (const auto entry = m_entries.take(key)) endStream(entry->stream, error);
    closeIfUnused();
  } else if (type == u"cmsc") {
    const QString key = keyOf(cidOf(data), text(data, "en"), text(data, "m"));
    const std::optional<QString> input = optionalText(data, "p");
    const QString reason = text(data, "cr");
    // With "p" the server closes just the input: what is held is dropped and later sends are
    // ignored, while values still arrive. Without "p" the whole stream ends.
    if (input) {
      if (const auto entry = m_entries.value(key); entry && entry->stream) {
        entry->stream->m_incoming = MethodStream::Incoming::cancelled;
        entry->stream->m_held.clear();
      }
    } else if (const auto entry = m_entries.take(key)) {
      endStream(entry->stream,
                reason == u"error" ? streamError(QStringLiteral("Method stream connection closed with an error")) : nullptr);
    }
    closeIfUnused();
  } else if (type == u"brm") {
    throw UnreadableMessage(QStringLiteral("the server could not read a message"));
  }
  // "pong" and an "omsc" from the server need nothing.
}

void MethodStreamManager::onAnswer(const QString& key, const QString& res) {
  const auto entry = m_entries.value(key);
  // Clearing `pending` below makes a repeated answer for the same key stop here.
  if (!entry || !entry->pending) return;
  entry->pending = false;
  entry->answerTimer.reset();
  QPointer<MethodStream> stream = entry->stream;
  if (res == u"success") {
    if (!stream) return;
    stream->m_accepted = true;
    sendIncoming(*stream);
    return;
  }
  m_entries.remove(key);
  // May close the socket if this was the last entry. The stream is already out of the table, so
  // that does not end it, and a reopening connects again.
  closeIfUnused();
  if (res == u"authenticationFailed" && !entry->retried && m_keyProvider) {
    refreshAndReopen(stream, entry->argsText);
    return;
  }
  endStream(stream, refusal(res));
}

// Gives up on an open without an answer. The close tells the server to drop the stream in case it
// did accept it.
void MethodStreamManager::onAnswerTimeout(const QString& key) {
  const auto entry = m_entries.value(key);
  if (!entry || !entry->pending) return;
  m_entries.remove(key);
  sendClose(*entry, "done");
  endStream(entry->stream, streamError(QStringLiteral("Method stream open was not answered")));
  closeIfUnused();
}

void MethodStreamManager::onIdleCheck() {
  if (m_state != State::open) return;
  // With an idle limit of 30000 ms and the last message 29990 ms ago, the connection stays open
  // and the next check comes 10 ms later.
  const std::int64_t silent = m_clock.monotonicMillis() - m_lastReceived;
  if (silent >= m_timings.idle.count()) {
    closeConnection(QStringLiteral("Method stream connection idle timeout"));
  } else {
    m_idleTimer = m_clock.singleShot(std::chrono::milliseconds(m_timings.idle.count() - silent),
                                     [this] { onIdleCheck(); });
  }
}

// Frames are dropped without a report while the socket is not connected. A null `data` leaves the
// key out, as for "ping" and "pong".
void MethodStreamManager::sendFrame(const char* type, const Json* data) {
  if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) return;
  Json frame = Json::object();
  frame["type"] = type;
  if (data) frame["data"] = *data;
  m_socket->sendTextMessage(QString::fromUtf8(dumpJson(frame)));
}

void MethodStreamManager::sendClose(const Entry& entry, const char* reason) {
  Json data = Json::object();
  data["en"] = entry.endpoint.toStdString();
  data["m"] = entry.method.toStdString();
  data["cid"] = entry.cid.toStdString();
  data["cr"] = reason;
  sendFrame("cmsc", &data);
}

void MethodStreamManager::sendMessage(MethodStream& stream, const QByteArray& envelope) {
  const auto entry = m_entries.value(stream.m_key);
  if (!entry || m_state != State::open) return;
  Json data = Json::object();
  data["en"] = entry->endpoint.toStdString();
  data["m"] = entry->method.toStdString();
  data["cid"] = entry->cid.toStdString();
  data["p"] = kIncoming.toStdString();
  // Parsed back so that the envelope goes out as a nested object rather than as a string.
  data["o"] = parseJson(envelope);
  sendFrame("msm", &data);
}

// Called on acceptance and again when the input is closed. Held values go first, in order, so the
// closing frame never overtakes them.
void MethodStreamManager::sendIncoming(MethodStream& stream) {
  std::vector<QByteArray> held;
  held.swap(stream.m_held);
  for (const QByteArray& envelope : held) sendMessage(stream, envelope);
  if (stream.m_incoming != MethodStream::Incoming::done && stream.m_incoming != MethodStream::Incoming::failed) return;
  const auto entry = m_entries.value(stream.m_key);
  if (!entry) return;
  Json data = Json::object();
  data["en"] = entry->endpoint.toStdString();
  data["m"] = entry->method.toStdString();
  data["cid"] = entry->cid.toStdString();
  data["p"] = kIncoming.toStdString();
  data["cr"] = stream.m_incoming == MethodStream::Incoming::done ? "done" : "error";
  sendFrame("cmsc", &data);
  // Marks the closing frame as sent, so a second call does not send it again. For a failed input
  // the server gets just "error", not the exception.
  stream.m_incoming = MethodStream::Incoming::cancelled;
}

// `notify` is false when the stream's destructor calls, as no signals should leave a
// half-destroyed object.
void MethodStreamManager::streamCancelled(MethodStream& stream, bool notify) {
  if (const auto entry = m_entries.take(stream.m_key)) {
    entry->answerTimer.reset();
    if (entry->sent) sendClose(*entry, "done");
  }
  endStream(&stream, nullptr, notify);
  closeIfUnused();
}

void MethodStreamManager::endStream(MethodStream* stream, std::exception_ptr error, bool notify) {
  if (!stream || stream->m_ended) return;
  // Set before the signals, so that cancel() called from a slot returns at once and each stream
  // ends a single time.
  stream->m_ended = true;
  stream->m_incoming = MethodStream::Incoming::cancelled;
  stream->m_held.clear();
  if (!notify) return;
  // A slot of failed() may delete the stream; ended() is then skipped.
  QPointer<MethodStream> alive(stream);
  if (error) emit stream->failed(error);
  if (alive) emit alive->ended();
}

void MethodStreamManager::closeIfUnused() {
  // An attempt still under way is left alone: the opens waiting for it are not in the table yet.
  if (m_entries.isEmpty() && m_state == State::open) closeConnection(QString());
}

// Ends the connection and the streams on it. An empty `failure` is an orderly close, for which
// streams get ended() without failed().
void MethodStreamManager::closeConnection(const QString& failure) {
  if (m_state == State::absent && !m_socket) return;
  m_attemptTimer.reset();
  m_pingTimer.reset();
  m_idleTimer.reset();
  QWebSocket* socket = m_socket;
  m_socket = nullptr;
  m_state = State::absent;
  // Members are reset before any signal goes out. A slot that cancels a stream finds no entry, and
  // one that opens a stream starts a new connection.
  const auto entries = std::exchange(m_entries, {});
  if (socket) {
    // Detached before close() so that its signals do not come back here. deleteLater() is needed
    // because this may be running inside one of the socket's own signals.
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
  }
  for (const auto& entry : entries) {
    entry->answerTimer.reset();
    endStream(entry->stream, failure.isEmpty() ? nullptr : streamError(failure));
  }
  if (m_attemptPending) {
    m_attemptPending = false;
    // Waiting opens read an empty text as success, so an orderly close is given a text of its own.
    emit connectAttemptFinished(failure.isEmpty() ? QStringLiteral("Method stream WebSocket connection closed") : failure);
  }
}

}  // namespace qv
