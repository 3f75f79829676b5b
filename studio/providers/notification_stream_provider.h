#pragma once

// Holds the notification stream of the author in use open and hands each pushed notification to
// the notification list. Has no value of its own.

#include "platform/core/uuid.h"
#include "platform/state/notifier.h"

#include <memory>
#include <optional>

namespace qv {

class Client;
class Clock;
class ReconnectingStream;

class NotificationStreamNotifier : public state::Notifier<bool> {
 public:
  NotificationStreamNotifier();
  ~NotificationStreamNotifier() override;

  bool build(state::Ref& ref) override;
  const std::optional<Uuid>& connectedFor() const { return m_authorId; }

 private:
  void _connectFor(const Uuid& authorId);
  void _cleanup();

  Client* m_client = nullptr;
  Clock* m_clock = nullptr;
  std::shared_ptr<state::Ref> m_ref;
  std::optional<Uuid> m_authorId;
  std::unique_ptr<ReconnectingStream> m_stream;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  bool m_disposed = false;
};

extern const state::NotifierProvider<NotificationStreamNotifier> notificationStreamProvider;

}  // namespace qv
