#include "studio/providers/author_activity_log_provider.h"

namespace qv {

// TODO: load client.activityLog.getActivitiesForAuthor(profile id) once the author profile provider
// exists; until then start-up or a test supplies the feed as an override.
const state::FutureProvider<std::vector<ActivityLog>> authorActivityLogProvider(
    [](state::Ref&) -> QCoro::Task<std::vector<ActivityLog>> {
      throw state::UnimplementedError(QStringLiteral("authorActivityLogProvider must be overridden"));
    },
    {.name = QStringLiteral("authorActivityLogProvider")});

}  // namespace qv
