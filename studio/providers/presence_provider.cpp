/*
 * Keeps a presence stream to the server and turns what arrives on it into the notifier's state.
 * build waits until the session author has a value and then queues _connect, which starts a
 * reconnecting stream; _openStream supplies each connection and announces the user's status on it.
 * Activity reports and a single idle timer switch that status between active and idle. _cleanup
 * ends a run on rebuild, disposal and destruction, and the m_alive token stops callbacks left over
 * from an earlier run.
 */
#include "studio/providers/presence_provider.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/presence_message.h"
#include "client/protocol/streams/reconnecting_stream.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"

#include <QCoreApplication>
#include <QDebug>

namespace qv {

namespace {

const QString kActive = QStringLiteral("active");
const QString kIdle = QStringLiteral("idle");
const QString kOffline = QStringLiteral("offline");

void sendPresence(MethodStream& stream, const QString& status, bool withPlatform) {
  PresenceMessage message{status, std::nullopt};
  if (withPlatform) message.platform = QStringLiteral("linux");
  Json envelope = Json::object();
  envelope["className"] = "PresenceMessage";
  envelope["data"] = toJson(message);
  stream.sendEnvelope(dumpJson(envelope));
}

}  // namespace

PresenceNotifier::PresenceNotifier() = default;

PresenceNotifier::~PresenceNotifier() { _cleanup(); }

PresenceState PresenceNotifier::build(state::Ref& ref) {
  // build can run again on the same object, so the previous stream and timer go first. _cleanup
  // also sets m_disposed, which is why the flag is cleared after it.
  _cleanup();
  m_disposed = false;
  // A connect queued by an earlier run finds its token expired and returns without clearing this
  // flag. Left set, it would keep the new run from ever connecting.
  m_connectScheduled = false;
  m_alive = std::make_shared<bool>(true);
  // The token is held weakly, so a dispose callback from an earlier run cannot tear down the
  // stream of the current one.
  ref.onDispose([this, alive = std::weak_ptr<bool>(m_alive)] {
    if (!alive.expired()) _cleanup();
  });
  m_client = ref.read(serverClientProvider);
  m_clock = ref.read(clockProvider);
  ref.listen(
      sessionAuthorProvider,
      [this, alive = std::weak_ptr<bool>(m_alive)](const auto*, const state::AsyncValue<AuthorProfile>& profile) {
        // Later profile changes must not open a second stream: m_stream covers the time after
        // _connect, m_connectScheduled the gap before it.
        if (alive.expired() || !profile.hasValue() || m_stream || m_connectScheduled) return;
        m_connectScheduled = true;
        // Queued, so that _connect, which can lead to setState through _openStream, runs neither
        // inside build nor inside the listener's notification.
        QMetaObject::invokeMethod(
            qApp,
            [this, alive] {
              if (alive.expired()) return;
              m_connectScheduled = false;
              _connect();
            },
            Qt::QueuedConnection);
      },
      true);
  return PresenceState{};
}

void PresenceNotifier::_connect() {
  if (m_stream || m_disposed) return;
  m_stream = std::make_unique<ReconnectingStream>(
      *m_clock, [this] { return _openStream(); },
      [](MethodStream& stream) { sendPresence(stream, QStringLiteral("ping"), false); });
  // The stream itself is the context object, so the connection ends with it. Values of other types
  // are ignored.
  QObject::connect(m_stream.get(), &ReconnectingStream::received, m_stream.get(), [this](const std::any& value) {
    if (const auto* presence = std::any_cast<AuthorPresence>(&value)) _onPresence(*presence);
  });
  QObject::connect(m_stream.get(), &ReconnectingStream::disconnected, m_stream.get(),
                   [this](const std::exception_ptr& error) { _onDisconnected(error); });
  m_stream->start();
}

std::unique_ptr<MethodStream> PresenceNotifier::_openStream() {
  std::unique_ptr<MethodStream> stream(m_client->presence.connect<AuthorPresence>().release());
  _restartIdleTimer();
  // m_idle outlasts a dropped connection, so a user who was idle before it is announced as idle
  // again.
  const QString status = m_idle ? kIdle : kActive;
  // Held by the stream until the server accepts the open, then sent first.
  sendPresence(*stream, status, true);
  _setOwnStatus(status);
  return stream;
}

void PresenceNotifier::_onPresence(const AuthorPresence& presence) {
  if (m_disposed) return;
  PresenceState next = state();
  const QString id = presence.authorId.toString();
  if (presence.status == kOffline) {
    next.presences.erase(id);
  } else {
    next.presences.insert_or_assign(id, presence);
  }
  setState(std::move(next));
}

void PresenceNotifier::_onDisconnected(const std::exception_ptr& error) {
  if (m_disposed) return;
  if (error) qDebug().noquote() << QStringLiteral("PresenceNotifier: ") + describeException(error);
  // Only the user's own status changes; the other authors stay as last heard, and m_idle is kept
  // for the next connection.
  _setOwnStatus(kOffline);
}

bool PresenceNotifier::_channelOpen() const {
  if (m_disposed || !m_stream) return false;
  const MethodStream* channel = m_stream->current();
  // A stream object alone is not enough, as its current channel can be missing or already ended.
  return channel && !channel->isEnded();
}

void PresenceNotifier::_restartIdleTimer() {
  // With kIdleAfter at 600 seconds, activity at 0 s and again at 500 s moves the switch to idle to
  // 1100 s.
  m_idleTimer = m_clock->singleShot(kIdleAfter, [this] { _goIdle(); });
}

void PresenceNotifier::reportActivity() {
  if (!_channelOpen()) return;
  _restartIdleTimer();
  // Most reports end here, so frequent input neither sends a message nor sets the state.
  if (!m_idle) return;
  m_idle = false;
  _send(kActive, false);
  _setOwnStatus(kActive);
}

void PresenceNotifier::_goIdle() {
  // Without an open channel the user is not marked idle and no timer is started; _openStream
  // starts one with the next connection.
  if (!_channelOpen()) return;
  m_idle = true;
  _send(kIdle, false);
  _setOwnStatus(kIdle);
}

void PresenceNotifier::_send(const QString& status, bool withPlatform) {
  if (MethodStream* channel = m_stream ? m_stream->current() : nullptr) sendPresence(*channel, status, withPlatform);
}

void PresenceNotifier::_setOwnStatus(const QString& status) {
  if (m_disposed) return;
  PresenceState next = state();
  next.ownStatus = status;
  setState(std::move(next));
}

void PresenceNotifier::_cleanup() {
  // Set before the stream is destroyed, so that a disconnect reported during its teardown does not
  // set the state.
  m_disposed = true;
  m_alive.reset();
  m_idleTimer.reset();
  m_stream.reset();
  m_idle = false;
}

const state::NotifierProvider<PresenceNotifier> presenceProvider([] { return std::make_unique<PresenceNotifier>(); },
                                                                 {.name = QStringLiteral("presenceProvider"), .accountData = true});

}  // namespace qv
