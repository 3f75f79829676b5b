#pragma once

#include "platform/state/notifier.h"
#include "platform/state/provider.h"

#include <QObject>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

namespace qv {

class Clock;
class ReleaseUpdateConnection;
class ReleaseUpdateStream;
class TimerHandle;

// Keeps the release-update stream open while an author is signed in and asks for an update check on
// every notice. It pings every 30 s and reconnects after 1, 2, 4, 8, 16 and then 30 s; a notice
// resets the back-off. Signed out it holds no stream and tries none (the server would refuse it); the
// next sign-in opens it afresh. It has no value of its own.
class ReleaseUpdateStreamNotifier : public state::Notifier<bool> {
 public:
  static constexpr std::chrono::seconds kKeepAliveInterval{30};

  // As the provider builds it: the server client's stream, the studio's clock, the update check.
  ReleaseUpdateStreamNotifier();
  // With the parts given (tests). `signedIn` tells whether an author is signed in; without it one always is.
  ReleaseUpdateStreamNotifier(ReleaseUpdateStream& stream,
                              Clock& clock,
                              std::function<void()> checkForUpdate,
                              std::function<bool()> signedIn = {});
  ~ReleaseUpdateStreamNotifier() override;

  ReleaseUpdateStreamNotifier(const ReleaseUpdateStreamNotifier&) = delete;
  ReleaseUpdateStreamNotifier& operator=(const ReleaseUpdateStreamNotifier&) = delete;

  // Takes its parts from the container, closes the stream when the container does, follows the
  // session's sign-in and opens the stream if someone is signed in.
  bool build(state::Ref& ref) override;
  // Opens the stream with the parts given at construction, if someone is signed in.
  void build();

  // The sign-in changed: a sign-out closes the stream and stops every retry; a sign-in opens it again
  // with the back-off from the start. A renewed token changes nothing.
  void signInChanged();

  // The wait before reconnect number `attempt` (counted from 0).
  static std::chrono::seconds reconnectDelay(int attempt);

  int attempt() const { return _attempt; }

 private:
  void _openStream();
  void _scheduleReconnect();
  // Closes the stream and waits, trying nothing, until someone signs in.
  void _waitForSignIn();
  bool _signedIn() const { return !m_signedIn || m_signedIn(); }
  void _cleanup();

  std::unique_ptr<ReleaseUpdateStream> m_ownStream;  // the client's stream, when built by the provider
  ReleaseUpdateStream* m_stream = nullptr;
  Clock* m_clock = nullptr;
  std::function<void()> m_checkForUpdate;
  std::function<bool()> m_signedIn;
  // The context of the connection to the session's sign-in signal, when built by the provider.
  std::unique_ptr<QObject> m_signInWatch;

  std::unique_ptr<ReleaseUpdateConnection> _connection;
  std::unique_ptr<TimerHandle> _keepAliveTimer;
  std::unique_ptr<TimerHandle> _reconnectTimer;
  int _attempt = 0;
  bool _disposed = false;
  bool _waitingForSignIn = false;
  // Tells the current connection's reports from those of one already replaced.
  quint64 _generation = 0;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Watching it opens the release-update stream; it stays open as long as the state container.
extern const state::NotifierProvider<ReleaseUpdateStreamNotifier> releaseUpdateStreamProvider;

}  // namespace qv
