#pragma once

// Endpoints whose "connect" opens a long-lived method stream instead of making a call. The records a
// stream carries are given by the caller: each stream's message record joins the registry with its own
// area, and the stream passes over values of any other type.

#include "client/protocol/endpoint.h"
#include "client/protocol/streams/method_stream.h"
#include "platform/async/task_fwd.h"
#include "platform/core/uuid.h"

#include <cstdint>

namespace qv {

namespace detail {
std::unique_ptr<MethodStream> openStream(Client& client, const QString& endpoint, const Uuid* id, const char* idName);
}

// Values sent on "incoming": texts.
class EndpointProjectUpdates : public Endpoint {
 public:
  explicit EndpointProjectUpdates(Client& caller) : Endpoint(caller, QStringLiteral("projectUpdates")) {}
  template <class ProjectEntityUpdate>
  TypedStream<ProjectEntityUpdate> connect(Uuid projectId) {
    return TypedStream<ProjectEntityUpdate>(detail::openStream(caller(), name(), &projectId, "projectId").release());
  }
};

// Values sent on "incoming": texts.
class EndpointNotificationUpdates : public Endpoint {
 public:
  explicit EndpointNotificationUpdates(Client& caller) : Endpoint(caller, QStringLiteral("notificationUpdates")) {}
  template <class AppNotification>
  TypedStream<AppNotification> connect(Uuid authorProfileId) {
    return TypedStream<AppNotification>(
        detail::openStream(caller(), name(), &authorProfileId, "authorProfileId").release());
  }
};

// Values sent on "incoming": presence message records (MethodStream::sendEnvelope).
class EndpointPresence : public Endpoint {
 public:
  explicit EndpointPresence(Client& caller) : Endpoint(caller, QStringLiteral("presence")) {}
  template <class AuthorPresence>
  TypedStream<AuthorPresence> connect() {
    return TypedStream<AuthorPresence>(detail::openStream(caller(), name(), nullptr, nullptr).release());
  }
};

// Values sent on "incoming": texts. Its two remote calls are defined with the team endpoints.
class EndpointChat : public Endpoint {
 public:
  explicit EndpointChat(Client& caller) : Endpoint(caller, QStringLiteral("chat")) {}
  QCoro::Task<std::int64_t> getUnreadCount(Uuid teamId);
  QCoro::Task<void> markRead(Uuid teamId);
  template <class ChatMessage>
  TypedStream<ChatMessage> connect(Uuid teamId) {
    return TypedStream<ChatMessage>(detail::openStream(caller(), name(), &teamId, "teamId").release());
  }
};

// Values sent on "incoming": texts.
class EndpointReleaseUpdates : public Endpoint {
 public:
  explicit EndpointReleaseUpdates(Client& caller) : Endpoint(caller, QStringLiteral("releaseUpdates")) {}
  template <class ReleaseUpdate>
  TypedStream<ReleaseUpdate> connect() {
    return TypedStream<ReleaseUpdate>(detail::openStream(caller(), name(), nullptr, nullptr).release());
  }
};

}  // namespace qv
