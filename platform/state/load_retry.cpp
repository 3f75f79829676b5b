#include "platform/async/clock.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider.h"

#include <algorithm>
#include <stdexcept>

namespace qv::state::detail {

std::chrono::milliseconds loadRetryDelay(int attempt) {
  constexpr std::int64_t first = 200;
  constexpr std::int64_t longest = 6400;
  const int doublings = std::clamp(attempt, 0, 5);  // 200 << 5 is already the longest wait
  return std::chrono::milliseconds(std::min(first << doublings, longest));
}

bool isRetryableLoadFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::logic_error&) {
    return false;
  } catch (...) {
    return true;
  }
}

Clock& loadRetryClock(Ref& ref) { return *ref.read(clockProvider); }

struct LoadRetryWait::State {
  std::coroutine_handle<> waiting;
  std::unique_ptr<TimerHandle> timer;
  bool resumed = false;
  bool due = false;
};

LoadRetryWait::LoadRetryWait(Ref& ref, Clock& clock, std::chrono::milliseconds delay)
    : m_ref(ref), m_clock(clock), m_delay(delay), m_state(std::make_shared<State>()) {}

bool LoadRetryWait::await_suspend(std::coroutine_handle<> waiting) {
  m_state->waiting = waiting;
  std::weak_ptr<State> weak = m_state;
  // Either the timer or the end of the computation resumes the load, whichever comes first. Each holds
  // the state only while it resumes, since resuming may end the load and free the awaiter.
  auto resume = [weak](bool due) {
    auto state = weak.lock();
    if (!state || state->resumed) return;
    state->resumed = true;
    state->due = due;
    if (!due) state->timer.reset();
    state->waiting.resume();
  };
  try {
    m_ref.onDispose([resume] { resume(false); });
  } catch (const Error&) {
    // The computation ended before the wait began: go on at once, as if it had ended during it.
    m_state->resumed = true;
    return false;
  }
  m_state->timer = m_clock.singleShot(m_delay, [resume] { resume(true); });
  return true;
}

bool LoadRetryWait::await_resume() const noexcept { return m_state->due; }

}  // namespace qv::state::detail
