/*
 * Keeps one reconnecting stream open for the session's author and passes the notifications it
 * receives to the list's notifier. The build listens to the author and opens a stream when a
 * different one appears. m_alive marks one build: callbacks hold it weakly and do nothing once
 * that build has been cleaned up. Cleanup therefore has to run before a new build sets up its own
 * flag and stream.
 */
#include "studio/providers/notification_stream_provider.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/streams/reconnecting_stream.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/notification_provider.h"

#include <QDebug>

namespace qv {

NotificationStreamNotifier::NotificationStreamNotifier() = default;

NotificationStreamNotifier::~NotificationStreamNotifier() { _cleanup(); }

bool NotificationStreamNotifier::build(state::Ref& ref) {
  _cleanup();
  m_disposed = false;
  m_authorId.reset();
  // A fresh flag for each build, so callbacks left over from an earlier build find theirs expired
  // even though this object still exists.
  m_alive = std::make_shared<bool>(true);
  // The weak flag is tested before anything of this object is touched, since the callback may run
  // after the destructor has already cleaned up.
  ref.onDispose([this, alive = std::weak_ptr<bool>(m_alive)] {
    if (!alive.expired()) _cleanup();
  });
  m_client = ref.read(serverClientProvider);
  m_clock = ref.read(clockProvider);
  // The list's notifier is reached through the container's root, which outlives this build.
  m_ref = ref.shared_from_this();
  ref.listen(
      sessionAuthorProvider,
      [this, alive = std::weak_ptr<bool>(m_alive)](const auto*, const state::AsyncValue<AuthorProfile>& profile) {
        if (alive.expired() || !profile.hasValue()) return;
        // A profile change that keeps the id, such as a new pen name, leaves the open stream
        // alone.
        if (m_authorId && *m_authorId == profile.value->id) return;
        _connectFor(profile.value->id);
      },
      true);
  return true;
}

void NotificationStreamNotifier::_connectFor(const Uuid& authorId) {
  if (m_disposed) return;
  m_authorId = authorId;
  // The old stream is destroyed before the new one is made, so two authors' streams are never open
  // together.
  m_stream.reset();
  Client* client = m_client;
  m_stream = std::make_unique<ReconnectingStream>(
      *m_clock,
      [client, authorId] {
        // release() and the new unique_ptr turn the typed stream's ownership into that of its base
        // class, the type the reconnecting stream takes.
        return std::unique_ptr<MethodStream>(client->notificationUpdates.connect<AppNotification>(authorId).release());
      },
      [](MethodStream& stream) { stream.sendText(QStringLiteral("ping")); });
  // The stream is also the context object, so the connection ends with it and no slot runs for a
  // replaced stream.
  QObject::connect(m_stream.get(), &ReconnectingStream::received, m_stream.get(), [this](const std::any& value) {
    const auto* notification = std::any_cast<AppNotification>(&value);
    // any_cast on a pointer gives null for a value of another type, which is skipped instead of
    // throwing.
    if (!notification || m_disposed) return;
    m_ref->notifier(notificationsProvider).addPushed(*notification);
  });
  QObject::connect(m_stream.get(), &ReconnectingStream::disconnected, m_stream.get(),
                   [](const std::exception_ptr& error) {
                     // A disconnect without an error is not logged.
                     if (error)
                       qDebug().noquote() << QStringLiteral("NotificationStreamNotifier: ") + describeException(error);
                   });
  m_stream->start();
}

void NotificationStreamNotifier::_cleanup() {
  // Set before the stream is destroyed, so a value delivered during the teardown is ignored.
  m_disposed = true;
  m_alive.reset();
  m_stream.reset();
}

const state::NotifierProvider<NotificationStreamNotifier> notificationStreamProvider(
    [] { return std::make_unique<NotificationStreamNotifier>(); },
    {.name = QStringLiteral("notificationStreamProvider"), .accountData = true});

}  // namespace qv
