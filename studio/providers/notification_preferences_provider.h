#pragma once

// How notifications of each group reach the author: loaded from the server, with "both" for every
// group the server has no record of.

#include "client/protocol/definitions/notification_channel.h"
#include "client/protocol/definitions/notification_event_group.h"
#include "client/protocol/definitions/user_notification_preference.h"
#include "platform/state/notifier.h"
#include "platform/state/shared_ref.h"

#include <utility>
#include <vector>

namespace qv {

class Client;

// Group to channel, in the groups' declaration order once loaded.
using NotificationPreferenceMap = std::vector<std::pair<NotificationEventGroup, NotificationChannel>>;

class NotificationPreferencesNotifier : public state::AsyncNotifier<NotificationPreferenceMap> {
 public:
  QCoro::Task<NotificationPreferenceMap> build(state::SharedRef ref) override;

  // Shows the new channel at once and stores it. When the server refuses, the shown channel goes
  // back to what it was and the failure reaches the caller.
  QCoro::Task<void> setPreference(NotificationEventGroup group, NotificationChannel channel);

  static NotificationPreferenceMap _merge(const std::vector<UserNotificationPreference>& records);

 private:
  Client* m_client = nullptr;
};

extern const state::AsyncNotifierProvider<NotificationPreferencesNotifier> notificationPreferencesProvider;

}  // namespace qv
