/*
 * Creates, deletes and lists the saved revisions of a scene through the server client. The public
 * methods only prepare arguments; the coroutines above them do the work and hold an owning ref,
 * since they use it after the server has answered.
 */
#include "studio/providers/scene_revision_actions.h"

#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "studio/events/manuscript_events.h"
#include "studio/providers/action_support.h"
#include "platform/state/clock_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {

namespace scene_revision_actions {
namespace {

QCoro::Task<SceneRevision> runCreate(std::shared_ptr<state::Ref> ref, SceneRevision revision) {
  SceneRevision stored = co_await actions::clientOf(*ref).sceneRevisions.createRevision(revision);
  // Reached only after the server has accepted the revision, so a failed call fires no event and
  // leaves the list alone. The event carries the record the server returned, not the one sent.
  actions::fireEvent<SceneSnapshotCreatedEvent>(*ref, stored);
  ref->invalidate(sceneRevisionsProvider(revision.sceneId));
  co_return stored;
}

QCoro::Task<void> runDelete(std::shared_ptr<state::Ref> ref, Uuid revisionId, Uuid sceneId, QString title) {
  co_await actions::clientOf(*ref).sceneRevisions.deleteRevision(revisionId);
  actions::fireEvent<SceneSnapshotDeletedEvent>(*ref, title);
  // The scene's id is passed in just for this, as the delete call needs only the revision's id.
  ref->invalidate(sceneRevisionsProvider(sceneId));
}

}  // namespace
}  // namespace scene_revision_actions

const state::Family<state::FutureProvider<std::vector<SceneRevision>>, Uuid> sceneRevisionsProvider(
    [](state::Ref& ref, Uuid sceneId) { return actions::clientOf(ref).sceneRevisions.getRevisionsForScene(sceneId); },
    {.name = QStringLiteral("sceneRevisionsProvider"), .accountData = true});

QCoro::Task<SceneRevision> SceneRevisionActions::createRevision(state::SharedRef ref, std::optional<QString> content,
                                                                Uuid sceneId, QString title, std::int64_t wordCount) {
  SceneRevision revision{};
  // The id is made here, before the call, so the record is complete when it is sent.
  revision.id = Uuid::mint();
  revision.sceneId = sceneId;
  revision.title = title;
  revision.content = std::move(content);
  revision.wordCount = wordCount;
  revision.createdAt = ref->read(clockProvider)->now();
  revision.kind = SceneRevisionKind::manual;
  return scene_revision_actions::runCreate(ref->shared_from_this(), std::move(revision));
}

QCoro::Task<void> SceneRevisionActions::deleteRevision(state::SharedRef ref, Uuid revisionId, Uuid sceneId, QString title) {
  return scene_revision_actions::runDelete(ref->shared_from_this(), revisionId, sceneId, title);
}

}  // namespace qv
