#pragma once

// The author's in-app notifications: the list (newest pushes first), the writes on it, and the hook
// that turns task and collaboration events into notifications.

#include "client/protocol/definitions/app_notification.h"
#include "platform/state/notifier.h"
#include "platform/state/shared_ref.h"

#include <memory>
#include <vector>

namespace qv {

class AppEvent;

class NotificationsNotifier : public state::AsyncNotifier<std::vector<AppNotification>> {
 public:
  static constexpr int kLimit = 20;

  QCoro::Task<std::vector<AppNotification>> build(state::SharedRef ref) override;
  // Puts a pushed notification first, once; dropped while the list has no data.
  void addPushed(const AppNotification& notification);
};

extern const state::AsyncNotifierProvider<NotificationsNotifier> notificationsProvider;

// Notification writes report nothing: a failure leaves the list as it was.
class NotificationActions {
 public:
  static QCoro::Task<void> markAsRead(state::SharedRef ref, Uuid notificationId);
  static QCoro::Task<void> markAllAsRead(state::SharedRef ref);
  static QCoro::Task<void> deleteNotification(state::SharedRef ref, Uuid notificationId);
  static QCoro::Task<void> deleteAll(state::SharedRef ref);
  static QCoro::Task<void> createFromEvent(state::SharedRef ref, std::shared_ptr<const AppEvent> event);
};

// Installs the one event hook: every fired event of the components task and collaboration becomes
// a server notification. A later call replaces the hook.
void setupNotifications(state::Ref& ref);

}  // namespace qv
