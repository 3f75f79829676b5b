#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>

namespace qv {

// `co_await nextTurn()`: resumes on the next turn of the event loop, after the events already queued
// (a menu reports its choice only after it has hidden, for example). Awaiting a QTimer instead goes
// through its private timeout signal, whose argument Qt hands over as a null reference. Like any
// awaited timer, the caller checks afterwards whether what it works on is still there.
struct NextTurn {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

inline NextTurn nextTurn() { return {}; }

}  // namespace qv
