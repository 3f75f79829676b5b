/*
 * Holds one server stream open and runs an update check for each message it pushes. Opening,
 * losing and closing the stream go through _openStream(), _scheduleReconnect() and
 * _waitForSignIn(), which share the two timers, the connection and a generation number that makes
 * reports from a replaced connection void. Sign-in changes move it between waiting and open.
 */
#include "studio/services/release_update_stream_notifier.h"

#include "client/protocol/auth/sign_in_manager.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "studio/providers/app_session.h"
#include "platform/state/clock_provider.h"
#include "studio/services/update_providers.h"
#include "studio/services/client_release_services.h"
#include "studio/services/release_update_stream.h"
#include "studio/services/update_notifier.h"

#include <QDebug>

#include <algorithm>

namespace qv {

ReleaseUpdateStreamNotifier::ReleaseUpdateStreamNotifier() = default;

// The stream and the clock are kept as plain pointers, so both must outlive this object. Nothing
// opens until build() is called.
ReleaseUpdateStreamNotifier::ReleaseUpdateStreamNotifier(ReleaseUpdateStream& stream,
                                                         Clock& clock,
                                                         std::function<void()> checkForUpdate,
                                                         std::function<bool()> signedIn)
    : m_stream(&stream),
      m_clock(&clock),
      m_checkForUpdate(std::move(checkForUpdate)),
      m_signedIn(std::move(signedIn)) {}

ReleaseUpdateStreamNotifier::~ReleaseUpdateStreamNotifier() { _cleanup(); }

bool ReleaseUpdateStreamNotifier::build(state::Ref& ref) {
  // A rebuild on the same object first drops the timers, connection and sign-in watch of the
  // previous build.
  _cleanup();
  _disposed = false;
  _attempt = 0;
  m_alive = std::make_shared<bool>(true);
  // The weak pointer ties this callback to the current build: _cleanup() expires it, so a callback
  // left from an earlier build cannot close a newer stream.
  ref.onDispose([this, alive = std::weak_ptr<bool>(m_alive)] {
    if (!alive.expired()) _cleanup();
  });
  // Held weakly, so the closures below do not keep the container's ref alive.
  std::weak_ptr<state::Ref> weak = ref.shared_from_this();
  m_ownStream = std::make_unique<ClientReleaseUpdateStream>([weak]() -> Client& {
    const auto r = weak.lock();
    if (!r) throw Error(QStringLiteral("The studio has closed."));
    return clientOf(*r);
  });
  m_stream = m_ownStream.get();
  m_clock = ref.read(clockProvider);
  // The update check is looked up at each notice, so the stream never waits for it to be built.
  m_checkForUpdate = [weak] {
    const auto r = weak.lock();
    if (!r) return;
    std::shared_ptr<UpdateNotifier> updates;
    try {
      updates = r->read(updateProvider);
    } catch (...) {
      // Without its preference store the check cannot run; the next notice tries again.
      qDebug().noquote() << QStringLiteral("ReleaseUpdateStreamNotifier: ") +
                                describeException(std::current_exception());
      return;
    }
    if (updates) startBackground(QStringLiteral("checking for an update"), updates->checkForUpdate());
  };
  // A new session (a Retry of the start-up) builds this afresh, following that session's sign-in.
  m_signInWatch = std::make_unique<QObject>();
  // With no check set, _signedIn() answers true, so a session without a sign-in opens the stream
  // at once.
  m_signedIn = {};
  if (const auto& session = ref.watch(appSessionProvider); session && session->signIn) {
    QObject::connect(session->signIn.get(), &SignInManager::signInChanged, m_signInWatch.get(),
                     [this] { signInChanged(); });
    m_signedIn = [weak] {
      const auto r = weak.lock();
      return r && !nobodySignedIn(*r);
    };
  }
  _openStream();
  return true;
}

void ReleaseUpdateStreamNotifier::build() { _openStream(); }

void ReleaseUpdateStreamNotifier::signInChanged() {
  if (_disposed) return;
  if (!_signedIn()) {
    // Only a waiting notifier reopens; a change while the stream is open or a retry is pending
    // leaves both alone.
    _waitForSignIn();
  } else if (_waitingForSignIn) {
    _attempt = 0;
    _openStream();
  }
}

std::chrono::seconds ReleaseUpdateStreamNotifier::reconnectDelay(int attempt) {
  // Clamping first keeps the shift in range for any attempt. Attempt 3 gives 8 s; attempt 5 gives
  // 32, cut to 30 s, as does every later one.
  const int exponent = std::clamp(attempt, 0, 5);
  return std::chrono::seconds(std::clamp(1 << exponent, 1, 30));
}

void ReleaseUpdateStreamNotifier::_openStream() {
  if (_disposed || !m_stream || !m_clock) return;
  if (!_signedIn()) {
    _waitForSignIn();
    return;
  }
  _waitingForSignIn = false;
  _reconnectTimer.reset();
  _connection.reset();
  _keepAliveTimer.reset();

  // Each handler keeps the number of its own opening; once _generation moves on, current() is
  // false and its reports are dropped.
  const quint64 generation = ++_generation;
  auto current = [this, generation] { return !_disposed && generation == _generation; };
  ReleaseUpdateStream::Handlers handlers;
  handlers.onMessage = [this, current] {
    if (!current()) return;
    // The back-off restarts on a message, not on a mere opening, so a stream that opens and drops
    // at once still waits longer each time.
    _attempt = 0;
    m_checkForUpdate();
  };
  handlers.onError = [this, current](const QString& error) {
    if (!current()) return;
    qDebug().noquote() << QStringLiteral("ReleaseUpdateStreamNotifier: ") + error;
    _scheduleReconnect();
  };
  handlers.onDone = [this, current] {
    if (!current()) return;
    _scheduleReconnect();
  };

  // Started before connecting: if the connect fails at once, _scheduleReconnect() stops this
  // timer, whereas one created afterwards would keep running.
  _keepAliveTimer = m_clock->repeating(kKeepAliveInterval, [this] {
    if (_connection) _connection->send(QStringLiteral("ping"));
  });
  auto connection = m_stream->connect(std::move(handlers));
  // The stream may have failed while connecting, and a reconnect then already owns the state.
  if (current() && !_reconnectTimer) _connection = std::move(connection);
}

void ReleaseUpdateStreamNotifier::_scheduleReconnect() {
  if (_disposed || !m_clock) return;
  // No later report of this connection counts; it is replaced when the wait ends.
  ++_generation;
  _keepAliveTimer.reset();
  // Nobody signed in: the server would refuse every try, so none is made until someone signs in.
  if (!_signedIn()) {
    _reconnectTimer.reset();
    _waitingForSignIn = true;
    return;
  }
  // The count rises when the wait ends, so the first loss waits for attempt 0, 1 s, and the next
  // without a message 2 s.
  _reconnectTimer = m_clock->singleShot(reconnectDelay(_attempt), [this] {
    ++_attempt;
    _openStream();
  });
}

void ReleaseUpdateStreamNotifier::_waitForSignIn() {
  // Raised before the connection is dropped, so anything it reports while closing is ignored.
  ++_generation;
  _waitingForSignIn = true;
  _keepAliveTimer.reset();
  _reconnectTimer.reset();
  _connection.reset();
}

void ReleaseUpdateStreamNotifier::_cleanup() {
  // Set first, so handlers that fire during the teardown do nothing. Running this twice is
  // harmless, as each reset then finds nothing left.
  _disposed = true;
  m_alive.reset();
  m_signInWatch.reset();
  _waitingForSignIn = false;
  _keepAliveTimer.reset();
  _reconnectTimer.reset();
  _connection.reset();
}

const state::NotifierProvider<ReleaseUpdateStreamNotifier> releaseUpdateStreamProvider(
    [] { return std::make_unique<ReleaseUpdateStreamNotifier>(); },
    {.name = QStringLiteral("releaseUpdateStreamProvider")});

}  // namespace qv
