/*
 * Backs the timer interfaces with Qt. One process-wide object hands out timers, each owned by its
 * caller, and reads UTC wall time afresh on each request. Its monotonic count starts when system()
 * is first called, so those values mean something only as differences.
 */
#include "client/protocol/call_timers.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

namespace qv {
namespace {

class SystemTimer final : public CallTimer {
 public:
  SystemTimer() {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CallTimer::timeout);
  }
  void start(std::chrono::milliseconds interval, bool repeating) override {
    // Set on every start, so a timer reused after a repeating run does not keep repeating.
    m_timer.setSingleShot(!repeating);
    m_timer.start(interval);
  }
  void stop() override { m_timer.stop(); }
  bool isActive() const override { return m_timer.isActive(); }

 private:
  QTimer m_timer;
};

class SystemTimers final : public CallTimers {
 public:
  SystemTimers() { m_elapsed.start(); }
  std::unique_ptr<CallTimer> makeTimer() override { return std::make_unique<SystemTimer>(); }
  Timestamp now() const override { return Timestamp::fromDateTime(QDateTime::currentDateTimeUtc()); }
  std::int64_t monotonicMillis() const override { return m_elapsed.elapsed(); }

 private:
  QElapsedTimer m_elapsed;
};

}  // namespace

CallTimers& CallTimers::system() {
  static SystemTimers timers;
  return timers;
}

}  // namespace qv
