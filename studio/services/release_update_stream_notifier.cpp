#include "studio/services/release_update_stream_notifier.h"

#include "platform/async/clock.h"
#include "studio/services/release_update_stream.h"

#include <QDebug>

#include <algorithm>

namespace qv {

ReleaseUpdateStreamNotifier::ReleaseUpdateStreamNotifier(ReleaseUpdateStream& stream,
                                                         Clock& clock,
                                                         std::function<void()> checkForUpdate)
    : m_stream(stream), m_clock(clock), m_checkForUpdate(std::move(checkForUpdate)) {}

ReleaseUpdateStreamNotifier::~ReleaseUpdateStreamNotifier() { _cleanup(); }

void ReleaseUpdateStreamNotifier::build() { _openStream(); }

std::chrono::seconds ReleaseUpdateStreamNotifier::reconnectDelay(int attempt) {
  const int exponent = std::clamp(attempt, 0, 5);
  return std::chrono::seconds(std::clamp(1 << exponent, 1, 30));
}

void ReleaseUpdateStreamNotifier::_openStream() {
  if (_disposed) return;
  _reconnectTimer.reset();
  _connection.reset();
  _keepAliveTimer.reset();

  const quint64 generation = ++_generation;
  auto current = [this, generation] { return !_disposed && generation == _generation; };
  ReleaseUpdateStream::Handlers handlers;
  handlers.onMessage = [this, current] {
    if (!current()) return;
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

  _keepAliveTimer = m_clock.repeating(kKeepAliveInterval, [this] {
    if (_connection) _connection->send(QStringLiteral("ping"));
  });
  auto connection = m_stream.connect(std::move(handlers));
  // The stream may have failed while connecting, and a reconnect then already owns the state.
  if (current() && !_reconnectTimer) _connection = std::move(connection);
}

void ReleaseUpdateStreamNotifier::_scheduleReconnect() {
  if (_disposed) return;
  // No later report of this connection counts; it is replaced when the wait ends.
  ++_generation;
  _keepAliveTimer.reset();
  _reconnectTimer = m_clock.singleShot(reconnectDelay(_attempt), [this] {
    ++_attempt;
    _openStream();
  });
}

void ReleaseUpdateStreamNotifier::_cleanup() {
  _disposed = true;
  _keepAliveTimer.reset();
  _reconnectTimer.reset();
  _connection.reset();
}

}  // namespace qv
