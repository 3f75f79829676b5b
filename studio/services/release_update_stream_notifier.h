#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

namespace qv {

class Clock;
class ReleaseUpdateConnection;
class ReleaseUpdateStream;
class TimerHandle;

// Keeps the release-update stream open for the life of the application and asks for an update check
// on every notice. It pings every 30 s and reconnects after 1, 2, 4, 8, 16 and then 30 s; a notice
// resets the back-off.
class ReleaseUpdateStreamNotifier {
 public:
  static constexpr std::chrono::seconds kKeepAliveInterval{30};

  ReleaseUpdateStreamNotifier(ReleaseUpdateStream& stream, Clock& clock,
                              std::function<void()> checkForUpdate);
  ~ReleaseUpdateStreamNotifier();

  ReleaseUpdateStreamNotifier(const ReleaseUpdateStreamNotifier&) = delete;
  ReleaseUpdateStreamNotifier& operator=(const ReleaseUpdateStreamNotifier&) = delete;

  // Opens the stream; called once, when the home page first builds.
  void build();

  // The wait before reconnect number `attempt` (counted from 0).
  static std::chrono::seconds reconnectDelay(int attempt);

  int attempt() const { return _attempt; }

 private:
  void _openStream();
  void _scheduleReconnect();
  void _cleanup();

  ReleaseUpdateStream& m_stream;
  Clock& m_clock;
  std::function<void()> m_checkForUpdate;

  std::unique_ptr<ReleaseUpdateConnection> _connection;
  std::unique_ptr<TimerHandle> _keepAliveTimer;
  std::unique_ptr<TimerHandle> _reconnectTimer;
  int _attempt = 0;
  bool _disposed = false;
  // Tells the current connection's reports from those of one already replaced.
  quint64 _generation = 0;
};

}  // namespace qv
