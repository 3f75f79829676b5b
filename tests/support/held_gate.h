#pragma once

// Holds coroutines at a point of the test's choosing: a fake awaits passage() and stays there until
// the test calls open(). (Not a QTimer's timeout awaited through QCoro: QCoro hands a private signal's
// tag on as a reference to nothing, which the undefined-behaviour sanitizer stops at.)

#include <QTimer>

#include <coroutine>
#include <utility>
#include <vector>

namespace qvtest {

struct HeldGate {
  std::vector<std::coroutine_handle<>> waiting;

  struct Passage {
    HeldGate* gate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { gate->waiting.push_back(handle); }
    void await_resume() const noexcept {}
  };
  Passage passage() { return Passage{this}; }

  // Lets everything held go on, from the event loop as a reply would.
  void open() {
    QTimer::singleShot(0, [held = std::exchange(waiting, {})] {
      for (auto handle : held) handle.resume();
    });
  }
};

}  // namespace qvtest
