#pragma once

// The outcome of a piece of asynchronous work that runs at most once while any number of callers
// wait for it: the first get() starts it, every caller (earlier or later) receives the same value or
// the same error. A failure is kept too: nothing is retried.

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

template <class T>
class SharedOutcome {
 public:
  bool isStarted() const { return m_state->started; }
  bool isDone() const { return m_state->done; }

  QCoro::Task<T> get(std::function<QCoro::Task<T>()> make) {
    std::shared_ptr<State> state = m_state;
    if (!state->started) {
      state->started = true;
      QCoro::Task<T> work;
      try {
        work = make();
      } catch (...) {
        state->error = std::current_exception();
        state->done = true;
      }
      if (!state->done) _settle(state, std::move(work));
    }
    // A named awaiter: g++ 12 mishandles temporaries with members that need destroying in co_await.
    Awaiter awaiter{state};
    co_await awaiter;
    if (state->error) std::rethrow_exception(state->error);
    co_return *state->value;
  }

 private:
  struct State {
    bool started = false;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };

  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> waiting) { state->waiters.push_back(waiting); }
    void await_resume() const noexcept {}
  };

  static QCoro::Task<void> _settle(std::shared_ptr<State> state, QCoro::Task<T> work) {
    try {
      state->value.emplace(co_await std::move(work));
    } catch (...) {
      state->error = std::current_exception();
    }
    state->done = true;
    const auto waiters = std::move(state->waiters);
    state->waiters.clear();
    for (auto waiting : waiters) waiting.resume();
  }

  std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace qv
