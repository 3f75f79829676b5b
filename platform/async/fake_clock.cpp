/*
 * Simulates a clock and its timers in plain memory, with time held in microseconds. Scheduling
 * adds an entry to a State that the clock owns and the handles watch weakly; cancelling removes it
 * by id. advance() repeatedly picks the earliest due entry, sets the time to it and runs its
 * callback, which may itself schedule or cancel timers.
 */
#include "platform/async/fake_clock.h"

#include <algorithm>
#include <vector>

namespace qv {

struct FakeClock::State {
  struct Entry {
    std::uint64_t id;
    std::int64_t due;       // microseconds
    std::int64_t interval;  // 0 for single shots
    std::uint64_t order;    // scheduling order, breaks ties between equal due times
    std::shared_ptr<std::function<void()>> fn;
  };
  std::int64_t now = 0;
  std::uint64_t nextId = 1;
  std::uint64_t nextOrder = 1;
  std::vector<Entry> entries;

  void remove(std::uint64_t id) {
    std::erase_if(entries, [id](const Entry& e) { return e.id == id; });
  }
  bool has(std::uint64_t id) const {
    return std::any_of(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
  }
};

namespace {

class FakeTimerHandle final : public TimerHandle {
 public:
  // The weak pointer lets a handle outlive its clock: cancel() then does nothing and isActive() is
  // false.
  FakeTimerHandle(std::weak_ptr<FakeClock::State> state, std::uint64_t id)
      : m_state(std::move(state)), m_id(id) {}
  ~FakeTimerHandle() override { cancel(); }
  void cancel() override {
    if (auto s = m_state.lock()) s->remove(m_id);
  }
  bool isActive() const override {
    auto s = m_state.lock();
    return s && s->has(m_id);
  }

 private:
  std::weak_ptr<FakeClock::State> m_state;
  std::uint64_t m_id;
};

// A negative delay counts as 0, so the timer is due now, yet it still fires only inside advance().
std::unique_ptr<TimerHandle> schedule(const std::shared_ptr<FakeClock::State>& s, std::int64_t delay,
                                      std::int64_t interval, std::function<void()> fn) {
  const auto id = s->nextId++;
  s->entries.push_back({id, s->now + std::max<std::int64_t>(delay, 0), interval, s->nextOrder++,
                        std::make_shared<std::function<void()>>(std::move(fn))});
  return std::make_unique<FakeTimerHandle>(s, id);
}

}  // namespace

FakeClock::FakeClock(Timestamp start) : m_state(std::make_shared<State>()) {
  m_state->now = start.micros();
}

FakeClock::~FakeClock() = default;

Timestamp FakeClock::now() const { return Timestamp::fromMicros(m_state->now); }

std::int64_t FakeClock::monotonicMillis() const { return m_state->now / 1000; }

std::unique_ptr<TimerHandle> FakeClock::singleShot(Duration delay, std::function<void()> fn) {
  return schedule(m_state, delay.count() * 1000, 0, std::move(fn));
}

std::unique_ptr<TimerHandle> FakeClock::repeating(Duration interval, std::function<void()> fn) {
  // A zero interval would fire forever within one advance().
  const std::int64_t step = std::max<std::int64_t>(interval.count() * 1000, 1000);
  return schedule(m_state, step, step, std::move(fn));
}

void FakeClock::advance(std::chrono::microseconds by) {
  // Holds the state for the whole loop, even if a callback destroys the clock.
  auto s = m_state;
  const std::int64_t target = s->now + by.count();
  for (;;) {
    // Searched afresh each round, since a callback may have changed the entries and invalidated
    // iterators.
    auto next = std::min_element(s->entries.begin(), s->entries.end(), [](const auto& a, const auto& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == s->entries.end() || next->due > target) break;
    s->now = next->due;
    // The shared copy keeps the function alive when its entry is erased below or cancelled by the
    // callback itself.
    auto fn = next->fn;
    // Rescheduled before the call, so a callback that cancels its own timer removes the next round
    // too. A 300 ms repeat under advance(1 s) fires at 300, 600 and 900 ms, and stays due at 1200.
    if (next->interval > 0) {
      next->due += next->interval;
      next->order = s->nextOrder++;
    } else {
      s->entries.erase(next);
    }
    (*fn)();
  }
  // A callback may have moved time past the target by a nested advance() or setNow(); max keeps it
  // from going back.
  s->now = std::max(s->now, target);
}

void FakeClock::setNow(Timestamp at) { m_state->now = at.micros(); }

int FakeClock::pendingTimers() const { return int(m_state->entries.size()); }

}  // namespace qv
