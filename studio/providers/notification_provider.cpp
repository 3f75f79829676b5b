/*
 * Loads the author's notification list, puts pushed entries at its front and runs the server
 * writes on it. The list comes from one server call for the current author. A write doesn't touch
 * the shown list: it goes through writeThenReload, which invalidates the provider after success so
 * that the list is built again. App events enter through the hook, become a notification record in
 * createFromEvent and take the same road.
 */
#include "studio/providers/notification_provider.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "platform/async/discard_result.h"
#include "studio/events/app_event.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"

namespace qv {

namespace {

Client& notificationClient(state::Ref& ref) { return *ref.read(serverClientProvider); }

QCoro::Task<std::vector<AppNotification>> noNotifications() { co_return std::vector<AppNotification>{}; }

// Awaits the write; only a success reloads the list.
QCoro::Task<void> writeThenReload(std::shared_ptr<state::Ref> ref, QCoro::Task<void> write) {
  // The caller can't tell success from failure here: an error from the write ends in the catch
  // block, and the task completes normally either way.
  try {
    QCoro::Task<void> running = std::move(write);
    co_await std::move(running);
  } catch (...) {
    co_return;
  }
  // Reached after a successful write; on failure the early return keeps the shown list, which
  // still matches the server as far as is known.
  ref->invalidate(notificationsProvider);
}

// A finished task for the calls that have no author or no fitting event, so that their callers can
// await the result like that of a real write.
QCoro::Task<void> nothingToDo() { co_return; }


}  // namespace

QCoro::Task<std::vector<AppNotification>> NotificationsNotifier::build(state::SharedRef ref) {
  const std::optional<AuthorProfile> author = appContextAuthor(*ref);
  // Without an author there is no id to ask for, so the list is empty rather than failed.
  if (!author) return noNotifications();
  return notificationClient(*ref).notifications.getNotifications(author->id);
}

void NotificationsNotifier::addPushed(const AppNotification& notification) {
  const auto& current = state();
  // While the list is loading or has failed there is nothing to put the entry in front of.
  if (!current.hasData()) return;
  for (const AppNotification& listed : *current.value) {
    // The same notification can arrive twice, by push and by a reload, so its id decides. With [b,
    // a] listed, pushing c gives [c, b, a], and pushing b changes nothing.
    if (listed.id == notification.id) return;
  }
  // The new list is built as a copy and handed over whole through setData, because the current
  // state is held by const reference.
  std::vector<AppNotification> next;
  next.reserve(current.value->size() + 1);
  next.push_back(notification);
  next.insert(next.end(), current.value->begin(), current.value->end());
  setData(std::move(next));
}

const state::AsyncNotifierProvider<NotificationsNotifier> notificationsProvider(
    [] { return std::make_unique<NotificationsNotifier>(); }, {.name = QStringLiteral("notificationsProvider"), .accountData = true});

QCoro::Task<void> NotificationActions::markAsRead(state::SharedRef ref, Uuid notificationId) {
  return writeThenReload(ref->shared_from_this(), notificationClient(*ref).notifications.markAsRead(notificationId));
}

QCoro::Task<void> NotificationActions::markAllAsRead(state::SharedRef ref) {
  const auto author = appContextAuthor(*ref);
  if (!author) return nothingToDo();
  return writeThenReload(ref->shared_from_this(), notificationClient(*ref).notifications.markAllAsRead(author->id));
}

QCoro::Task<void> NotificationActions::deleteNotification(state::SharedRef ref, Uuid notificationId) {
  return writeThenReload(ref->shared_from_this(), notificationClient(*ref).notifications.deleteNotification(notificationId));
}

QCoro::Task<void> NotificationActions::deleteAll(state::SharedRef ref) {
  const auto author = appContextAuthor(*ref);
  if (!author) return nothingToDo();
  return writeThenReload(ref->shared_from_this(), notificationClient(*ref).notifications.deleteAllNotifications(author->id));
}

QCoro::Task<void> NotificationActions::createFromEvent(state::SharedRef ref, std::shared_ptr<const AppEvent> event) {
  // The component test comes before the author lookup, and a null event is refused first because
  // the test dereferences it.
  if (!event || (event->component() != EventComponent::task && event->component() != EventComponent::collaboration))
    return nothingToDo();
  const auto author = appContextAuthor(*ref);
  if (!author) return nothingToDo();
  AppNotification notification{.authorId = author->id,
                                .author = *author,
                                .component = event->component(),
                                .title = event->text(),
                                .body = std::nullopt,
                                .isRead = false,
                                .createdAt = event->timestamp()};
  // The body stays unset, rather than becoming an empty text, when the event has no second
  // description.
  if (const QString second = event->subDescription(); !second.isEmpty()) notification.body = second;
  // The endpoint encodes its argument before returning, so the local record may go.
  return writeThenReload(ref->shared_from_this(),
                         discardResult(notificationClient(*ref).notifications.createNotification(notification)));
}

void setupNotifications(state::Ref& ref) {
  // The hook holds the scope weakly, so it doesn't keep the scope alive. Once the scope is gone,
  // lock() gives null and events are ignored.
  setAppEventHook([keep = std::weak_ptr<state::Ref>(ref.shared_from_this())](const AppEventPtr& event) {
    // The returned task is dropped on purpose: QCoro tasks start at once, and writeThenReload
    // swallows a failed write.
    if (auto ref = keep.lock()) NotificationActions::createFromEvent(*ref, event);
  });
}

}  // namespace qv
