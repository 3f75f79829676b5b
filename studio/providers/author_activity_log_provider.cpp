/*
 * Loads the activity list of the author in use in two steps: it waits for the author profile, then
 * asks the server for that profile's activities.
 */
#include "studio/providers/author_activity_log_provider.h"

#include "studio/providers/collaboration_session.h"

#include "client/protocol/client.h"
#include "studio/events/fired_events.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/server_client_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {
namespace {

QCoro::Task<std::vector<ActivityLog>> loadActivities(std::shared_ptr<state::Ref> ref) {
  // A profile that fails to load ends the coroutine here, before the activity request. While
  // someone is impersonated, this yields the impersonated author's id.
  const AuthorProfile profile = co_await ref->future(authorProfileProvider);
  Client* client = ref->read(serverClientProvider);
  const Uuid authorId = profile.id;
  std::vector<ActivityLog> activities = co_await client->activityLog.getActivitiesForAuthor(authorId);
  co_return activities;
}

}  // namespace

// Not cached: every fired event reloads it.
const state::FutureProvider<std::vector<ActivityLog>> authorActivityLogProvider(
    [](state::SharedRef ref) -> QCoro::Task<std::vector<ActivityLog>> {
      watchSessionAuthorId(*ref);
      ref->watch(firedEventsProvider);
      // The shared reference keeps the provider's scope alive across the waits.
      return loadActivities(ref->shared_from_this());
    },
    {.name = QStringLiteral("authorActivityLogProvider"), .accountData = true});

}  // namespace qv
