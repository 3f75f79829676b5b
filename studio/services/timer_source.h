#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace qv {

// A running timer; destroying the handle cancels it.
class TimerHandle {
 public:
  virtual ~TimerHandle() = default;
};

// Starts one-shot and repeating timers. It stands where the injectable clock will, so that tests
// fire a 6-hour check or a 30-second back-off without waiting.
class TimerSource {
 public:
  virtual ~TimerSource() = default;
  virtual std::unique_ptr<TimerHandle> start(std::chrono::milliseconds interval, bool repeat,
                                             std::function<void()> onTimeout) = 0;
};

// Timers on Qt's event loop of the calling thread.
class QtTimerSource : public TimerSource {
 public:
  std::unique_ptr<TimerHandle> start(std::chrono::milliseconds interval, bool repeat,
                                     std::function<void()> onTimeout) override;
};

}  // namespace qv
