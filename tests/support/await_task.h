#pragma once

// Waits for a task in a test, running the event loop meanwhile. Unlike QCoro's waitFor it returns
// when the task throws (rethrowing here) and gives up after `timeout` of real time.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QNetworkReply>
#include <QVariantAnimation>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace qvtest {

namespace detail {
template <class T>
struct Outcome {
  bool done = false;
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
};

template <class T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      outcome->value = true;
    } else {
      outcome->value.emplace(co_await std::move(task));
    }
  } catch (...) {
    outcome->error = std::current_exception();
  }
  outcome->done = true;
}
}  // namespace detail

// Runs the event loop until `done` holds or `timeout` passes; returns whether it holds.
inline bool pumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
  QDeadlineTimer deadline(timeout);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

// Runs the event loop until Qt's animation clock has moved on by `span`: a fresh animation of that
// length has run to its end, so every animation started before it has ticked through the span too.
// For a widget deleted in the middle of its animations, whose timers would fire into freed items
// within that span. False when the animation did not finish within `timeout`.
inline bool runAnimationsFor(std::chrono::milliseconds span,
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
  QVariantAnimation probe;
  probe.setStartValue(0);
  probe.setEndValue(1);
  probe.setDuration(int(span.count()));
  probe.start();
  return pumpUntil([&] { return probe.state() == QAbstractAnimation::Stopped; }, timeout);
}

// Runs what is already queued, without waiting for time to pass: posted events (queued calls,
// zero-delay timers, coroutine resumptions) and deferred deletes, for `rounds` turns of the event
// loop, so that work queued by queued work runs too.
inline void flushEvents(int rounds = 10) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits until `client` has no call on its way: every call it made has been answered and read, and
// what the answers queued has run without starting another. For the server client, whose network
// replies are its children until they have been read.
inline bool callsAnswered(const QObject& client,
                          std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
  const auto idle = [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return client.findChildren<QNetworkReply*>().isEmpty();
  };
  QDeadlineTimer deadline(timeout);
  for (;;) {
    if (!pumpUntil(idle, std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())))) return false;
    flushEvents();
    if (idle()) return true;
  }
}

// Sends a ping down the server double's stream socket and waits for the client's pong. The client
// reads frames in order, so by then it has handled every frame the server sent before the ping, and
// every frame it sent itself before the pong has arrived; then runs what that handling queued. Not
// for a test of the idle timeout: the ping counts as traffic.
template <class Server>
bool streamRoundTrip(Server& server, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
  const auto pongs = server.receivedOfType(QStringLiteral("pong")).size();
  server.sendRaw(QStringLiteral(R"({"type":"ping"})"));
  if (!pumpUntil([&] { return server.receivedOfType(QStringLiteral("pong")).size() > pongs; }, timeout)) return false;
  flushEvents();
  return true;
}

// Lets queued work run for a moment of real time (a few event-loop turns).
inline void pump(std::chrono::milliseconds howLong = std::chrono::milliseconds(20)) {
  QDeadlineTimer deadline(howLong);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <class T>
T await(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
  auto outcome = std::make_shared<detail::Outcome<T>>();
  detail::settle(std::move(task), outcome);
  if (!pumpUntil([&] { return outcome->done; }, timeout)) {
    throw std::runtime_error("task did not finish within " + std::to_string(timeout.count()) + " ms");
  }
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

// Starts a task and keeps its outcome (done, error, value) in a shared slot, for a test that goes on while
// the task runs (a dialog's show() that the test then answers). The slot outlives the test's frame if the
// task does.
template <class T>
std::shared_ptr<detail::Outcome<T>> startTask(QCoro::Task<T> task) {
  auto outcome = std::make_shared<detail::Outcome<T>>();
  detail::settle(std::move(task), outcome);
  return outcome;
}

// The end of a task, its value dropped: what a lambda that must answer a QCoro::Task<void> returns
// without being a coroutine itself.
template <class T>
QCoro::Task<void> ended(QCoro::Task<T> task) {
  co_await std::move(task);
}

// A task that finishes at once with value: a stand-in for a load or a question in a test.
template <class T>
QCoro::Task<T> readyTask(T value) {
  co_return value;
}

}  // namespace qvtest

// The data-layer suites spell it qv::test::await.
namespace qv::test {
using qvtest::await;
using qvtest::callsAnswered;
using qvtest::flushEvents;
using qvtest::streamRoundTrip;
using qvtest::pump;
using qvtest::pumpUntil;
}  // namespace qv::test
