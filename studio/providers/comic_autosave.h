#pragma once

// Turns a comic studio's stream of edits into few saves: one save a delay after editing pauses, one
// save at a time, the newest unsaved snapshot kept when a save fails, and no saving at all while a
// conflict (the comic changed elsewhere) waits for the author. It knows nothing of comics: the owner
// hands it snapshots and the operation that saves one.
//
// It is held by a shared pointer and keeps itself alive while a save runs, so a save started by
// close() finishes, and sends the edits made meanwhile, after the studio that owned it is gone.

#include "platform/async/clock.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace qv {

template <class Snapshot>
class ComicAutosave : public std::enable_shared_from_this<ComicAutosave<Snapshot>> {
 public:
  // Completes when the snapshot is saved; throws when the save failed.
  using SaveOperation = std::function<QCoro::Task<void>(Snapshot)>;

  static std::shared_ptr<ComicAutosave> create(Clock& clock, SaveOperation save,
                                               Clock::Duration delay = std::chrono::milliseconds(900)) {
    return std::shared_ptr<ComicAutosave>(new ComicAutosave(clock, std::move(save), delay));
  }

  // A new state to save once editing has paused for the delay. While paused it only replaces the
  // pending snapshot.
  void schedule(Snapshot snapshot) {
    setPending(std::move(snapshot));
    m_lastError = nullptr;
    m_timer.reset();
    if (!m_paused) startTimer();
  }

  // Saves the pending snapshot now, unless paused, already saving or nothing is pending. Never
  // throws: a failure is kept as lastError and the snapshot stays pending.
  QCoro::Task<void> flush() {
    auto self = this->shared_from_this();
    m_timer.reset();
    if (m_paused || m_saving || !m_pending) co_return;
    const std::uint64_t generation = m_generation;
    const Snapshot snapshot = *m_pending;
    m_saving = true;
    std::exception_ptr failure;
    try {
      co_await m_save(snapshot);
    } catch (...) {
      failure = std::current_exception();
    }
    m_saving = false;
    if (failure) {
      m_lastError = failure;
    } else {
      m_lastError = nullptr;
      if (m_generation == generation || samePending(snapshot)) m_pending.reset();
    }
    // A studio that closed during the save no longer schedules anything: what it edited meanwhile
    // is sent now, once, rather than never.
    if (m_closed && !failure && m_pending && !m_paused) co_await flush();
  }

  // Called when the studio closes: saves what is pending now, or right after the running save.
  void close() {
    m_closed = true;
    m_timer.reset();
    [[maybe_unused]] auto started = flush();
  }

  void pauseForConflict(Snapshot snapshot) {
    m_timer.reset();
    setPending(std::move(snapshot));
    m_paused = true;
  }

  // Leaves the conflict and saves this snapshot at once.
  QCoro::Task<void> resolveConflict(Snapshot snapshot) {
    auto self = this->shared_from_this();
    setPending(std::move(snapshot));
    m_paused = false;
    m_lastError = nullptr;
    co_await flush();
  }

  void discardConflict() {
    m_paused = false;
    m_pending.reset();
    ++m_generation;
    m_lastError = nullptr;
  }

  const std::optional<Snapshot>& pending() const { return m_pending; }
  std::exception_ptr lastError() const { return m_lastError; }
  bool saving() const { return m_saving; }
  bool paused() const { return m_paused; }
  bool waiting() const { return m_timer && m_timer->isActive(); }

 private:
  ComicAutosave(Clock& clock, SaveOperation save, Clock::Duration delay)
      : m_clock(clock), m_save(std::move(save)), m_delay(delay) {}

  void setPending(Snapshot snapshot) {
    m_pending = std::move(snapshot);
    ++m_generation;
  }

  bool samePending(const Snapshot& saved) const {
    if constexpr (std::equality_comparable<Snapshot>) {
      return m_pending && *m_pending == saved;
    } else {
      return false;
    }
  }

  void startTimer() {
    std::weak_ptr<ComicAutosave> weak = this->shared_from_this();
    m_timer = m_clock.singleShot(m_delay, [weak] {
      if (auto self = weak.lock()) {
        [[maybe_unused]] auto started = self->flush();
      }
    });
  }

  Clock& m_clock;
  SaveOperation m_save;
  Clock::Duration m_delay;
  std::unique_ptr<TimerHandle> m_timer;
  std::optional<Snapshot> m_pending;
  // Counts every change of the pending snapshot, so a save knows whether a newer one came meanwhile.
  std::uint64_t m_generation = 0;
  std::exception_ptr m_lastError;
  bool m_saving = false;
  bool m_paused = false;
  bool m_closed = false;
};

}  // namespace qv
