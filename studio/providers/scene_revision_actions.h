#pragma once

// Named snapshots of one scene's text, kept on the server. Online only: no cache, no queue.

#include "client/protocol/definitions/scene_revision.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// A scene's snapshots in the order the server gives them.
extern const state::Family<state::FutureProvider<std::vector<SceneRevision>>, Uuid> sceneRevisionsProvider;

// The two snapshot writes: the call, then the event and the refresh of the scene's list. Errors
// reach the caller and change nothing here.
class SceneRevisionActions {
 public:
  static QCoro::Task<SceneRevision> createRevision(state::SharedRef ref, std::optional<QString> content, Uuid sceneId,
                                                   QString title, std::int64_t wordCount);
  static QCoro::Task<void> deleteRevision(state::SharedRef ref, Uuid revisionId, Uuid sceneId, QString title);
};

}  // namespace qv
