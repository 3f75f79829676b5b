/*
 * Keeps one stream running and replaces it when it ends. openNow() creates the stream and connects
 * its signals; onEnded() drops it and sets the retry timer, which calls openNow() again. m_running
 * gates the retry, and stop() clears it before releasing timers and stream.
 */
#include "client/protocol/streams/reconnecting_stream.h"

#include "client/protocol/streams/method_stream.h"
#include "platform/async/clock.h"

namespace qv {
namespace {
constexpr std::chrono::seconds kKeepAliveEvery{30};
}

ReconnectingStream::ReconnectingStream(Clock& clock, Opener open, KeepAlive keepAlive,
                                       std::chrono::seconds maxDelay, QObject* parent)
    : QObject(parent),
      m_clock(clock),
      m_open(std::move(open)),
      m_keepAlive(std::move(keepAlive)),
      m_maxDelay(maxDelay) {}

ReconnectingStream::~ReconnectingStream() { stop(); }

std::chrono::seconds ReconnectingStream::delayAfter(int failures) const {
  // The ceiling of 64 keeps the shift small after many failures: 3 gives 8 s, while 5 gives 32 s,
  // cut to 30 by the default cap.
  const std::int64_t doubled = failures >= 6 ? std::int64_t(64) : (std::int64_t(1) << failures);
  return std::min(std::chrono::seconds(doubled), m_maxDelay);
}

void ReconnectingStream::start() {
  if (m_running) return;
  m_running = true;
  m_failures = 0;
  openNow();
}

void ReconnectingStream::stop() {
  m_running = false;
  m_keepAliveTimer.reset();
  m_retryTimer.reset();
  if (m_stream) {
    // Disconnected first, so the cancellation does not reach the handlers set in openNow().
    m_stream->disconnect(this);
    m_stream.reset();  // cancels it
  }
}

void ReconnectingStream::openNow() {
  m_stream = m_open();
  m_lastError = nullptr;
  connect(m_stream.get(), &MethodStream::received, this, [this](const std::any& value) {
    m_failures = 0;
    emit received(value);
  });
  connect(m_stream.get(), &MethodStream::failed, this,
          [this](const std::exception_ptr& error) { m_lastError = error; });
  // Queued because onEnded() destroys the stream, which must not happen while it is still
  // emitting.
  connect(m_stream.get(), &MethodStream::ended, this, &ReconnectingStream::onEnded, Qt::QueuedConnection);
  // Both timers are members, so `this` outlives their callbacks.
  m_keepAliveTimer = m_clock.repeating(kKeepAliveEvery, [this] {
    if (m_stream && !m_stream->isEnded() && m_keepAlive) m_keepAlive(*m_stream);
  });
}

void ReconnectingStream::onEnded() {
  // A queued call can arrive after stop(), or after a restart has put a live stream in place.
  if (!m_running || !m_stream || !m_stream->isEnded()) return;
  m_keepAliveTimer.reset();
  m_stream.reset();
  const std::exception_ptr error = std::exchange(m_lastError, nullptr);
  // The delay is taken before the increment, so the first end waits 1 s.
  m_retryTimer = m_clock.singleShot(delayAfter(m_failures), [this] {
    if (m_running) openNow();
  });
  ++m_failures;
  // Emitted last, so a listener that calls stop() also cancels the retry just set.
  emit disconnected(error);
}

}  // namespace qv
