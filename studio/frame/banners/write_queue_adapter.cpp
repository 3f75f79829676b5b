/*
 * Presents the write queue's provider as the narrow view the offline strip uses. Reads fetch the
 * provider's current state on each call and nothing is cached here, so a listener to changed()
 * should ask again for what it needs. Commands start the notifier's work in the background and
 * return without its outcome.
 */
#include "studio/frame/banners/write_queue_adapter.h"

#include "platform/async/user_action.h"
#include "platform/state/container.h"
#include "platform/state/provider_watcher.h"
#include "client/protocol/definitions/author_profile.h"
#include "studio/providers/app_context_author.h"
#include "studio/providers/write_queue_notifier.h"

#include <qcoro/qcorotask.h>

namespace qv {

WriteQueueAdapter::WriteQueueAdapter(state::Ref& ref, QObject* parent)
    : WriteQueueView(parent), m_ref(ref.shared_from_this()) {
  m_watcher = new state::ProviderWatcher(ref, this, [] {});
  m_watcher->listen(writeQueueProvider, [this](const WriteQueueState*, const WriteQueueState&) { emit changed(); });
}

WriteQueueAdapter::~WriteQueueAdapter() = default;

QueueSnapshot WriteQueueAdapter::snapshot() const {
  const WriteQueueState& s = m_ref->read(writeQueueProvider);
  // The refused count goes through refusedChanges(), so it equals the length of the list the strip
  // can show for the current author, not that of the raw state.
  return QueueSnapshot{s.count(), s.syncing, s.lastError.has_value(), s.pendingConflict.has_value(),
                       int(refusedChanges().size())};
}

std::optional<Uuid> WriteQueueAdapter::conflictSceneId() const {
  const WriteQueueState& s = m_ref->read(writeQueueProvider);
  if (!s.pendingConflict) return std::nullopt;
  return s.pendingConflict->sceneId;
}

// Empty both without a conflict and when the conflict is not a screenplay's, so a caller cannot
// tell these apart from this value alone. A missing title and one of only spaces both give the
// fallback name.
std::optional<QString> WriteQueueAdapter::conflictScreenplayName() const {
  const WriteQueueState& s = m_ref->read(writeQueueProvider);
  if (!s.pendingConflict || !s.pendingConflict->screenplay) return std::nullopt;
  const QString title = s.pendingConflict->title.value_or(QString()).trimmed();
  return title.isEmpty() ? QStringLiteral("A screenplay") : title;
}

void WriteQueueAdapter::flush() {
  startBackground(QStringLiteral("replaying queued changes"), m_ref->notifier(writeQueueProvider).flush());
}

void WriteQueueAdapter::resolveConflict(bool keepLocal) {
  startBackground(QStringLiteral("settling a sync conflict"),
                  m_ref->notifier(writeQueueProvider).resolveConflict(keepLocal));
}

std::vector<RefusedChange> WriteQueueAdapter::refusedChanges() const {
  std::vector<RefusedChange> out;
  const std::optional<AuthorProfile> author = appContextAuthor(*m_ref);
  // With no author known, an empty id is passed on and refusedWritesOf decides which entries
  // apply.
  const std::optional<Uuid> authorId = author ? std::optional<Uuid>(author->id) : std::nullopt;
  for (const RefusedWrite& r : refusedWritesOf(m_ref->read(writeQueueProvider).refused, authorId))
    out.push_back(RefusedChange{r.entry.id, r.summary(), r.reason, r.text()});
  return out;
}

void WriteQueueAdapter::dismissRefused(const QString& id) {
  startBackground(QStringLiteral("forgetting a refused change"), m_ref->notifier(writeQueueProvider).dismissRefused(id));
}

}  // namespace qv
