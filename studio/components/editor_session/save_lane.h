#pragma once

// One document's line of writes: every editor session of the document (a tab reopened while the old
// tab's last save still runs makes a second one) takes a turn on the same lane, so two writes of one
// document never overlap and reach the server in the order they were asked for.

#include <QString>

#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace qv {

namespace state {
class Ref;
}  // namespace state

class SaveLane {
 public:
  // Held while one write runs; the next waiting write starts when it is dropped.
  class Turn {
   public:
    explicit Turn(SaveLane* lane) : m_lane(lane) {}
    Turn(Turn&& other) noexcept : m_lane(std::exchange(other.m_lane, nullptr)) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (m_lane) m_lane->release();
    }

   private:
    SaveLane* m_lane;
  };

  struct Waiter {
    SaveLane* lane;
    bool await_ready() {
      if (lane->m_busy) return false;
      lane->m_busy = true;
      return true;
    }
    void await_suspend(std::coroutine_handle<> waiting) { lane->m_waiting.push_back(waiting); }
    Turn await_resume() { return Turn(lane); }
  };

  // `co_await lane.turn()` waits for the writes before it and answers the turn.
  Waiter turn() { return Waiter{this}; }
  bool busy() const { return m_busy; }

  // The lane of the document `key` ("note:<id>"), shared by every session of it while any holds it.
  static std::shared_ptr<SaveLane> of(state::Ref& ref, const QString& key);

 private:
  void release() {
    if (m_waiting.empty()) {
      m_busy = false;
      return;
    }
    // The lane stays busy: the turn passes straight to the oldest waiting write.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    next.resume();
  }

  bool m_busy = false;
  std::deque<std::coroutine_handle<>> m_waiting;
};

}  // namespace qv
