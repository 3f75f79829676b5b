#pragma once

// Timers and clocks that move only when the test says so.

#include "client/protocol/call_timers.h"

#include <chrono>
#include <vector>

namespace qvtest {

class FakeCallTimers;

class FakeCallTimer final : public qv::CallTimer {
 public:
  explicit FakeCallTimer(FakeCallTimers& owner);
  ~FakeCallTimer() override;
  void start(std::chrono::milliseconds interval, bool repeating) override;
  void stop() override { m_active = false; }
  bool isActive() const override { return m_active; }

 private:
  friend class FakeCallTimers;
  FakeCallTimers* m_owner;
  std::int64_t m_due = 0;
  std::int64_t m_interval = 0;
  std::uint64_t m_order = 0;
  bool m_repeating = false;
  bool m_active = false;
};

class FakeCallTimers final : public qv::CallTimers {
 public:
  explicit FakeCallTimers(qv::Timestamp start = qv::Timestamp::fromMillis(1'700'000'000'000));
  std::unique_ptr<qv::CallTimer> makeTimer() override;
  qv::Timestamp now() const override { return qv::Timestamp::fromMicros(m_start.micros() + m_elapsed * 1000); }
  std::int64_t monotonicMillis() const override { return m_elapsed; }

  // Moves time forward, firing every timer that falls due, in order of due time.
  void advance(std::chrono::milliseconds by);
  int activeTimers() const;

 private:
  friend class FakeCallTimer;
  qv::Timestamp m_start;
  std::int64_t m_elapsed = 0;
  std::uint64_t m_nextOrder = 0;
  std::vector<FakeCallTimer*> m_timers;
};

}  // namespace qvtest
