#pragma once

#include "platform/async/clock.h"

namespace qv {

// A clock for tests: time stands still until advance() moves it, firing every timer that falls
// due on the way, in order of due time (then of scheduling), each with now() at its due time.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(Timestamp start = Timestamp::fromMillis(1'700'000'000'000));
  ~FakeClock() override;

  Timestamp now() const override;
  std::int64_t monotonicMillis() const override;  // now() in milliseconds
  std::unique_ptr<TimerHandle> singleShot(Duration delay, std::function<void()> fn) override;
  std::unique_ptr<TimerHandle> repeating(Duration interval, std::function<void()> fn) override;

  void advance(std::chrono::microseconds by);  // milliseconds and seconds convert
  void setNow(Timestamp at);  // moves time without firing timers
  int pendingTimers() const;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace qv
