/*
 * Keeps fake time that moves only in advance(). Timers add themselves to their owner's list when
 * built and leave it when destroyed, so the owner must outlive them.
 */
#include "tests/support/fake_call_timers.h"

#include <QCoreApplication>

#include <algorithm>

namespace qvtest {

FakeCallTimer::FakeCallTimer(FakeCallTimers& owner) : m_owner(&owner) { owner.m_timers.push_back(this); }

FakeCallTimer::~FakeCallTimer() {
  auto& timers = m_owner->m_timers;
  timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void FakeCallTimer::start(std::chrono::milliseconds interval, bool repeating) {
  // A repeating interval is at least 1 ms; with 0 the due time would never pass the target and
  // advance() would not end.
  m_interval = std::max<std::int64_t>(interval.count(), repeating ? 1 : 0);
  m_due = m_owner->m_elapsed + interval.count();
  m_repeating = repeating;
  m_active = true;
  m_order = m_owner->m_nextOrder++;
}

FakeCallTimers::FakeCallTimers(qv::Timestamp start) : m_start(start) {}

std::unique_ptr<qv::CallTimer> FakeCallTimers::makeTimer() { return std::make_unique<FakeCallTimer>(*this); }

int FakeCallTimers::activeTimers() const {
  return int(std::count_if(m_timers.begin(), m_timers.end(), [](auto* t) { return t->m_active; }));
}

void FakeCallTimers::advance(std::chrono::milliseconds by) {
  const std::int64_t target = m_elapsed + by.count();
  for (;;) {
    FakeCallTimer* next = nullptr;
    for (FakeCallTimer* t : m_timers) {
      if (!t->m_active || t->m_due > target) continue;
      // Timers due at the same moment fire in the order they were started.
      if (!next || t->m_due < next->m_due || (t->m_due == next->m_due && t->m_order < next->m_order)) next = t;
    }
    if (!next) break;
    m_elapsed = std::max(m_elapsed, next->m_due);
    // Updated before the signal, so a slot can stop or restart the timer without being
    // overwritten. A 100 ms repeating timer fires three times in advance(300).
    if (next->m_repeating) {
      next->m_due += next->m_interval;
    } else {
      next->m_active = false;
    }
    emit next->timeout();
    // Work the timeout queued (sockets, queued connections) runs before the next timer is due.
    QCoreApplication::processEvents();
  }
  m_elapsed = target;
}

}  // namespace qvtest
