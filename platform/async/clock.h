#pragma once

#include "platform/core/timestamp.h"

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

namespace qv {

// A scheduled callback. Destroying the handle cancels it; a handle may be destroyed from inside its
// own callback.
class TimerHandle {
 public:
  virtual ~TimerHandle() = default;
  virtual void cancel() = 0;
  virtual bool isActive() const = 0;
};

// Every "now", timer, delay and back-off goes through a Clock so that tests can drive time.
class Clock {
 public:
  using Duration = std::chrono::milliseconds;

  virtual ~Clock() = default;
  virtual Timestamp now() const = 0;
  // Milliseconds on a clock that never jumps (unlike now()), for measuring how long something took.
  virtual std::int64_t monotonicMillis() const = 0;
  [[nodiscard]] virtual std::unique_ptr<TimerHandle> singleShot(Duration delay,
                                                                std::function<void()> fn) = 0;
  [[nodiscard]] virtual std::unique_ptr<TimerHandle> repeating(Duration interval,
                                                               std::function<void()> fn) = 0;

  class DelayAwaiter {
   public:
    DelayAwaiter(Clock& clock, Duration delay) : m_clock(clock), m_delay(delay) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
      m_timer = m_clock.singleShot(m_delay, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}

   private:
    Clock& m_clock;
    Duration m_delay;
    std::unique_ptr<TimerHandle> m_timer;
  };

  // `co_await clock.delay(300ms)`: resumes from the clock's timer, never earlier than the delay.
  DelayAwaiter delay(Duration d) { return DelayAwaiter(*this, d); }
};

// The clock of the running studio: wall time and QTimer-based timers on the calling thread's loop.
class QtClock final : public Clock {
 public:
  Timestamp now() const override;
  std::int64_t monotonicMillis() const override;
  std::unique_ptr<TimerHandle> singleShot(Duration delay, std::function<void()> fn) override;
  std::unique_ptr<TimerHandle> repeating(Duration interval, std::function<void()> fn) override;
};

}  // namespace qv
