#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace qv::test {

namespace detail {
template <class T>
struct AwaitState {
  bool done = false;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
};

template <class T>
QCoro::Task<void> runAwaited(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
    } else {
      state->value.emplace(co_await task);
    }
  } catch (...) {
    state->error = std::current_exception();
  }
  state->done = true;
}
}  // namespace detail

// Runs the event loop until the task ends; returns its value or rethrows its exception. Throws when
// it does not end within the timeout (QCoro's waitFor would hang on a throwing task).
template <class T>
T await(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  auto state = std::make_shared<detail::AwaitState<T>>();
  detail::runAwaited(std::move(task), state);
  if (!state->done) {
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      if (state->done || elapsed.elapsed() > timeout.count()) loop.quit();
    });
    tick.start(5);
    loop.exec();
  }
  if (!state->done)
    throw std::runtime_error("task did not finish within " + std::to_string(timeout.count()) + " ms");
  if (state->error) std::rethrow_exception(state->error);
  if constexpr (!std::is_void_v<T>) return std::move(*state->value);
}

}  // namespace qv::test
