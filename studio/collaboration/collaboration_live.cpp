/*
 * Compares each loaded notification list with the ids held the time before and turns unknown
 * collaboration or task entries into provider invalidations. The watcher drives onNotifications(),
 * a reconnect calls reload(true) directly, and both paths go through reloadLists() before the
 * counter steps and reloaded() is emitted. The news path passes false, so a notification does not
 * reload the very list that brought it.
 */
#include "studio/collaboration/collaboration_live.h"

#include "client/protocol/definitions/app_notification.h"
#include "platform/state/provider_watcher.h"
#include "studio/collaboration_panels/server_reconnect_watch.h"
#include "studio/providers/collaboration_hub_provider.h"
#include "studio/providers/collaborator_provider.h"
#include "studio/providers/notification_provider.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/task_providers.h"
#include "studio/providers/team_provider.h"

namespace qv {

CollaborationLiveLists::CollaborationLiveLists(state::SharedRef ref, QObject* parent)
    : QObject(parent), m_ref(std::move(ref)), m_watcher(new state::ProviderWatcher(*m_ref, this, [] {})) {
  m_watcher->listen(
      notificationsProvider, [this](const auto*, const auto&) { onNotifications(); }, true);
  auto* back = new ServerReconnectWatch(m_ref->read(serverClientProvider), this);
  connect(back, &ServerReconnectWatch::reconnected, this, [this] { reload(true); });
}

void CollaborationLiveLists::reloadLists(state::Ref& ref, bool notifications) {
  ref.invalidate(teamsIOwnProvider);
  ref.invalidate(myTeamMembershipsProvider);
  ref.invalidate(teamSharedProjectsProvider);
  ref.invalidate(teamProjectsProvider);
  ref.invalidate(mySharedBooksProvider);
  ref.invalidate(sharedWithMeProvider);
  ref.invalidate(collaboratorsProvider);
  ref.invalidate(teamTasksProvider);
  if (notifications) ref.invalidate(notificationsProvider);
}

void CollaborationLiveLists::onNotifications() {
  const auto& list = m_ref->read(notificationsProvider);
  if (!list.hasData()) return;
  std::set<Uuid> ids;
  bool news = false;
  for (const AppNotification& n : *list.value) {
    ids.insert(n.id);
    const bool about = n.component == EventComponent::collaboration || n.component == EventComponent::task;
    // m_seen is unset until the first data, so a first list of 20 entries just sets the baseline;
    // a later list with those 20 and one new task id makes this true.
    if (about && m_seen && !m_seen->count(n.id)) news = true;
  }
  m_seen = std::move(ids);
  if (news) reload(false);
}

void CollaborationLiveLists::reload(bool notifications) {
  reloadLists(*m_ref, notifications);
  ++m_reloads;
  emit reloaded();
}

}  // namespace qv
