#pragma once

// Holds one method stream open for as long as its owner wants it: a keep-alive value every 30 s while
// connected, and a new stream after each end, waiting 1, 2, 4, 8, 16 s and then the cap between tries.
// Any received value resets the waiting to 1 s.

#include <QObject>

#include <any>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace qv {

class Clock;
class MethodStream;
class TimerHandle;

class ReconnectingStream : public QObject {
  Q_OBJECT
 public:
  using Opener = std::function<std::unique_ptr<MethodStream>()>;
  using KeepAlive = std::function<void(MethodStream&)>;

  ReconnectingStream(Clock& clock, Opener open, KeepAlive keepAlive,
                     std::chrono::seconds maxDelay = std::chrono::seconds(30), QObject* parent = nullptr);
  ~ReconnectingStream() override;

  void start();
  void stop();
  bool isRunning() const { return m_running; }
  MethodStream* current() const { return m_stream.get(); }
  // The wait before the next try after `failures` ends in a row (0 -> 1 s).
  std::chrono::seconds delayAfter(int failures) const;

 signals:
  void received(const std::any& value);
  // The current stream ended (error may be null); a new one follows after the back-off.
  void disconnected(const std::exception_ptr& error);

 private:
  void openNow();
  void onEnded();

  Clock& m_clock;
  Opener m_open;
  KeepAlive m_keepAlive;
  std::chrono::seconds m_maxDelay;
  std::unique_ptr<MethodStream> m_stream;
  std::unique_ptr<TimerHandle> m_keepAliveTimer;
  std::unique_ptr<TimerHandle> m_retryTimer;
  std::exception_ptr m_lastError;
  int m_failures = 0;
  bool m_running = false;
};

}  // namespace qv
