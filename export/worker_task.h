#pragma once

// Slow, self-contained work (encoding a file, decoding pictures) run on Qt's thread pool and awaited
// from the event loop's thread, so the window keeps drawing. What the work throws is thrown again
// where it is awaited. The work must own or share everything it reads.

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace qv {

template <class Work, class Result = std::invoke_result_t<Work>>
QCoro::Task<Result> onWorkerThread(Work work) {
  struct Outcome {
    std::optional<Result> value;
    std::exception_ptr error;
  };
  QFuture<Outcome> running = QtConcurrent::run([work = std::move(work)]() mutable -> Outcome {
    try {
      return {std::optional<Result>(work()), {}};
    } catch (...) {
      return {std::nullopt, std::current_exception()};
    }
  });
  Outcome outcome = co_await running;
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return std::move(*outcome.value);
}

}  // namespace qv
