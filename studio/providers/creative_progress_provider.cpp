/*
 * Loads the progress of one document and changes its targets through the server client. A target,
 * the pair of document type and id, selects a member of the provider family, by hash or by text
 * key. The update goes to the server first, and only then are the loaded values that depend on it
 * marked for reload.
 */
#include "studio/providers/creative_progress_provider.h"

#include "client/protocol/client.h"
#include "platform/state/ref.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {

std::size_t qHash(const CreativeProgressTarget& target, std::size_t seed) noexcept {
  return ::qHashMulti(seed, int(target.documentType), target.documentId.toString());
}

QString familyKey(const CreativeProgressTarget& target) {
  // The type comes first as its number, so a type numbered 1 gives "1:" followed by the id; the
  // same id under two types yields two keys.
  return QString::number(int(target.documentType)) + QLatin1Char(':') + target.documentId.toString();
}

std::optional<CreativeDocumentType> creativeDocumentTypeNamed(const QString& kind) {
  // The match is exact, capitals included: "comicbook" gives nothing.
  if (kind == u"pictureBook") return CreativeDocumentType::pictureBook;
  if (kind == u"comicBook") return CreativeDocumentType::comicBook;
  if (kind == u"screenplay") return CreativeDocumentType::screenplay;
  return std::nullopt;
}

const state::Family<state::FutureProvider<CreativeProgressSnapshot>, CreativeProgressTarget> creativeProgressProvider(
    [](state::SharedRef ref, CreativeProgressTarget target) -> QCoro::Task<CreativeProgressSnapshot> {
      return ref->read(serverClientProvider)->creativeProgress.getCreativeProgress(target.documentType, target.documentId);
    },
    {.name = QStringLiteral("creativeProgressProvider"), .accountData = true, .retry = true});

QCoro::Task<CreativeProgressSnapshot> CreativeProgressActions::updateTargets(state::SharedRef ref, CreativeProgressTarget target,
                                                                             std::optional<std::int64_t> wordTarget,
                                                                             std::optional<std::int64_t> unitTarget,
                                                                             CreativeUnitKind unitKind) {
  Client* client = ref->read(serverClientProvider);
  CreativeProgressSnapshot saved = co_await client->creativeProgress.updateCreativeProgressTargets(
      target.documentType, target.documentId, wordTarget, unitTarget, unitKind);
  // Only this document's member reloads; the progress loaded for other targets stays as it is.
  ref->invalidate(creativeProgressProvider(target));
  ref->invalidate(projectFullListProvider);
  ref->invalidate(projectWordCountProvider);
  co_return saved;
}

}  // namespace qv
