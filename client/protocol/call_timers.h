#pragma once

// The timers and "now" that the server client waits on. Kept behind this small interface so tests
// drive 120 s reply limits, 20 s pings and 30 s back-offs with a fake clock instead of waiting.

#include "platform/core/timestamp.h"

#include <QObject>

#include <chrono>
#include <memory>

namespace qv {

class CallTimer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Restarts the timer; a repeating timer fires every `interval` until stopped.
  virtual void start(std::chrono::milliseconds interval, bool repeating = false) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;

 signals:
  void timeout();
};

class CallTimers {
 public:
  virtual ~CallTimers() = default;
  virtual std::unique_ptr<CallTimer> makeTimer() = 0;
  // Wall-clock time in UTC (token expiry is a UTC instant).
  virtual Timestamp now() const = 0;
  // Milliseconds on a clock that never jumps, for measuring silence.
  virtual std::int64_t monotonicMillis() const = 0;

  // QTimer and the system clocks; lives for the process.
  static CallTimers& system();
};

}  // namespace qv
