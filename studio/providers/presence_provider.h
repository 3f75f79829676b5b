#pragma once

// Who is active, idle or offline, and the user's own status, which the studio tells the server: the
// first message of each connection, then only the switches between active and idle.

#include "client/protocol/definitions/author_presence.h"
#include "platform/state/notifier.h"

#include <QString>

#include <chrono>
#include <map>
#include <memory>

namespace qv {

class Client;
class Clock;
class MethodStream;
class ReconnectingStream;
class TimerHandle;

struct PresenceState {
  std::map<QString, AuthorPresence> presences;  // by author id, authors who are not offline
  QString ownStatus = QStringLiteral("offline");
};

class PresenceNotifier : public state::Notifier<PresenceState> {
 public:
  static constexpr std::chrono::seconds kIdleAfter{600};

  PresenceNotifier();
  ~PresenceNotifier() override;

  PresenceState build(state::Ref& ref) override;

  // Called on every pointer press, drag and key press: restarts one timer unless the user was idle.
  void reportActivity();

 private:
  void _connect();
  std::unique_ptr<MethodStream> _openStream();
  void _onPresence(const AuthorPresence& presence);
  void _onDisconnected(const std::exception_ptr& error);
  void _restartIdleTimer();
  void _goIdle();
  bool _channelOpen() const;
  void _send(const QString& status, bool withPlatform);
  void _setOwnStatus(const QString& status);
  void _cleanup();

  Client* m_client = nullptr;
  Clock* m_clock = nullptr;
  std::unique_ptr<ReconnectingStream> m_stream;
  std::unique_ptr<TimerHandle> m_idleTimer;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  bool m_idle = false;
  bool m_disposed = false;
  bool m_connectScheduled = false;
};

// One notifier for the whole process.
extern const state::NotifierProvider<PresenceNotifier> presenceProvider;

}  // namespace qv
