#include "studio/providers/notification_provider.h"

#include "platform/async/discard_result.h"

#include "client/protocol/definitions/author_profile.h"
#include "studio/providers/collaboration_session.h"
#include "studio/services/activity_event.h"
#include "studio/services/collaboration_calls.h"

namespace qv {

namespace {

QCoro::Task<std::vector<AppNotification>> loadNotifications(Client* client, Uuid authorId) {
  co_return co_await calls::getNotifications(client, authorId, NotificationsNotifier::kLimit);
}

QCoro::Task<std::vector<AppNotification>> noNotifications() { co_return std::vector<AppNotification>{}; }

// Awaits the write; only a success reloads the list.
QCoro::Task<void> writeThenReload(std::shared_ptr<state::Ref> ref, QCoro::Task<void> write) {
  try {
    co_await std::move(write);
  } catch (...) {
    co_return;
  }
  ref->invalidate(notificationsProvider);
}

QCoro::Task<void> nothingToDo() { co_return; }


}  // namespace

QCoro::Task<std::vector<AppNotification>> NotificationsNotifier::build(state::Ref& ref) {
  const std::optional<AuthorProfile> author = currentAuthor(ref);
  if (!author) return noNotifications();
  return loadNotifications(&collaborationClient(ref), author->id);
}

void NotificationsNotifier::addPushed(const AppNotification& notification) {
  const auto& current = state();
  if (!current.hasData()) return;
  for (const AppNotification& listed : *current.value) {
    if (listed.id == notification.id) return;
  }
  std::vector<AppNotification> next;
  next.reserve(current.value->size() + 1);
  next.push_back(notification);
  next.insert(next.end(), current.value->begin(), current.value->end());
  setData(std::move(next));
}

const state::AsyncNotifierProvider<NotificationsNotifier> notificationsProvider(
    [] { return std::make_unique<NotificationsNotifier>(); }, {.name = QStringLiteral("notificationsProvider")});

QCoro::Task<void> NotificationActions::markAsRead(state::Ref& ref, Uuid notificationId) {
  return writeThenReload(ref.shared_from_this(), calls::markNotificationRead(&collaborationClient(ref), notificationId));
}

QCoro::Task<void> NotificationActions::markAllAsRead(state::Ref& ref) {
  const auto author = currentAuthor(ref);
  if (!author) return nothingToDo();
  return writeThenReload(ref.shared_from_this(), calls::markAllNotificationsRead(&collaborationClient(ref), author->id));
}

QCoro::Task<void> NotificationActions::deleteNotification(state::Ref& ref, Uuid notificationId) {
  return writeThenReload(ref.shared_from_this(), calls::deleteNotification(&collaborationClient(ref), notificationId));
}

QCoro::Task<void> NotificationActions::deleteAll(state::Ref& ref) {
  const auto author = currentAuthor(ref);
  if (!author) return nothingToDo();
  return writeThenReload(ref.shared_from_this(), calls::deleteAllNotifications(&collaborationClient(ref), author->id));
}

QCoro::Task<void> NotificationActions::createFromEvent(state::Ref& ref, ActivityEvent event) {
  if (event.component != EventComponent::task && event.component != EventComponent::collaboration)
    return nothingToDo();
  const auto author = currentAuthor(ref);
  if (!author) return nothingToDo();
  AppNotification notification{.authorId = author->id,
                                .author = *author,
                                .component = event.component,
                                .title = event.text,
                                .body = event.subDescription.isEmpty() ? std::nullopt
                                                                       : std::optional<QString>(event.subDescription),
                                .isRead = false,
                                .createdAt = event.timestamp};
  return writeThenReload(ref.shared_from_this(),
                         discardResult(calls::createNotification(&collaborationClient(ref), std::move(notification))));
}

void setupNotifications(state::Ref& ref) {
  activityEventHook() = [keep = std::weak_ptr<state::Ref>(ref.shared_from_this())](const ActivityEvent& event) {
    if (auto ref = keep.lock()) NotificationActions::createFromEvent(*ref, event);
  };
}

}  // namespace qv
