/*
 * Supplies real time and QTimer-based timers. Both scheduling methods return a QtTimerHandle,
 * which starts its timer at once and shares the callback with the timeout connection. Cancelling
 * or destroying the handle empties that shared function, so a late timeout finds nothing to call.
 */
#include "platform/async/clock.h"

#include <QTimer>

namespace qv {
namespace {

class QtTimerHandle final : public TimerHandle {
 public:
  QtTimerHandle(Clock::Duration interval, bool repeat, std::function<void()> fn)
      : m_timer(new QTimer), m_fn(std::make_shared<std::function<void()>>(std::move(fn))) {
    m_timer->setSingleShot(!repeat);
    // Qt's default coarse timers may fire slightly early, which would break the promise that
    // Clock::delay() never resumes before its time.
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(int(interval.count()));
    // The callback may destroy this handle; it holds its own copy of the function.
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [fn = m_fn] {
      // Calls a copy, because a callback that cancels or destroys its handle empties *fn while
      // still running.
      if (auto f = *fn) f();
    });
    m_timer->start();
  }
  ~QtTimerHandle() override {
    *m_fn = nullptr;
    m_timer->stop();
    // deleteLater: the QTimer may be inside its own timeout signal right now.
    m_timer->deleteLater();
  }
  void cancel() override {
    *m_fn = nullptr;
    m_timer->stop();
  }
  bool isActive() const override { return m_timer->isActive(); }

 private:
  QTimer* m_timer;
  std::shared_ptr<std::function<void()>> m_fn;
};

}  // namespace

Timestamp QtClock::now() const {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return Timestamp::fromMicros(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

// The steady clock's starting point is arbitrary, so only differences between two readings mean
// anything.
std::int64_t QtClock::monotonicMillis() const {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

std::unique_ptr<TimerHandle> QtClock::singleShot(Duration delay, std::function<void()> fn) {
  return std::make_unique<QtTimerHandle>(delay, false, std::move(fn));
}

std::unique_ptr<TimerHandle> QtClock::repeating(Duration interval, std::function<void()> fn) {
  return std::make_unique<QtTimerHandle>(interval, true, std::move(fn));
}

}  // namespace qv
